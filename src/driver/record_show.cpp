// The recorded run: the recording platform installed for the show alone, the file completed
// once the show is over, and errors reported here, as a run with no one watching ends.
#include "driver/record_show.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "kit/backend.h"
#include "kit/error.h"
#include "kit/file_name.h"
#include "kit/record/gif_recording.h"

namespace {

// The build's own platform comes back once the recording is over, however it ends.
class PlatformInstalled {
 public:
  explicit PlatformInstalled(std::unique_ptr<kit::Platform> platform) {
    kit::installPlatform(std::move(platform));
  }
  ~PlatformInstalled() { kit::installPlatform(nullptr); }
  PlatformInstalled(const PlatformInstalled&) = delete;
  PlatformInstalled& operator=(const PlatformInstalled&) = delete;
};

void record(const ProgramOptions& options, const std::function<void()>& show) {
  std::error_code error;
  // Moved into place at the end, the recording would put the puzzle it shows out of reach.
  const std::filesystem::path target = kit::pathFromUtf8(options.recordFile);
  if (std::filesystem::equivalent(target, kit::pathFromUtf8(options.puzzleFile), error)) {
    kit::raiseError("Cannot write the recording \"" + options.recordFile +
                    "\": it is the puzzle file");
  }
  kit::GifRecording recording(target);
  {
    const PlatformInstalled installed(recording.platform());
    show();
  }
  recording.finish();
}

int reportError(const std::string& message) {
  std::cerr << "Error: " << message << std::endl;
  return 1;
}

}  // namespace

kit::RunEnd recordShow(const ProgramOptions& options, const std::function<void()>& show) {
  try {
    record(options, show);
  } catch (const kit::ErrorException& error) {
    return kit::RunEnd::unattended(reportError(error.message()));
  } catch (const std::exception& error) {
    return kit::RunEnd::unattended(reportError(error.what()));
  }
  return kit::RunEnd::unattended(0);
}
