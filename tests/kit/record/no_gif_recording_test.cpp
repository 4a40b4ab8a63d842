// A build without a GIF encoder refuses to record, naming the file and why, and leaves no
// file behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "kit/record/gif_recording.h"
#include "test_support.h"

namespace {

TEST(NoGifRecordingTest, RefusesToStartAndWritesNothing) {
  const std::filesystem::path target =
      std::filesystem::temp_directory_path() / "quillo-no-recording.gif";
  std::filesystem::remove(target);
  expectError([&] { kit::GifRecording recording(target); },
              "Cannot write the recording \"" + target.string() +
                  "\": this build of the program cannot record (it has no GIF encoder)");
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
