// quillo --record for the page: the program itself, compiled to WebAssembly with the kit's GIF
// recording and FreeType text from the Liberation Mono files built into the module, and run in
// a worker (web/record-worker.js) so that the page keeps answering. The puzzle and the
// recording are files of the module's own file system. The same puzzle gives the same bytes
// as quillo --record with the zoom at 1 and no pause scale, which is how the page records.
#include <algorithm>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "common/coord.h"
#include "kit/entry.h"
#include "kit/error.h"
#include "kit/grid.h"
#include "kit/record/gif_recording.h"
#include "reader/puzzle_file.h"
#include "search/puzzle_check.h"

namespace {

std::string lastError;

// The console text of a recording, which no one reads here: taken, and let go.
class DiscardedText : public std::streambuf {
 protected:
  int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// How long the recording of puzzleFile will stand, in milliseconds: the click wait, every pause
// of the show, and the last picture. 0 when the puzzle cannot be read; the recording then says
// why.
double recordingLength(const std::string& puzzleFile) {
  kit::Grid<char> grid;
  coord start;
  try {
    readPuzzleFile(grid, start, puzzleFile);
  } catch (const kit::ErrorException&) {
    return 0;
  }
  return kit::RECORDED_CLICK_MS + static_cast<double>(checkPuzzle(grid, start).showMilliseconds) +
         kit::RECORDED_LAST_MS;
}

}  // namespace

extern "C" {

// The worker's (web/record-library.js): the share of the recording made so far, 0 to 1.
void quillo_record_progress(double share);

// Records the show of puzzleFile into recordFile as quillo --record recordFile [--explain]
// puzzleFile does, telling quillo_record_progress how far it has come. Returns the program's
// exit status: 0, or 1 with what the program wrote on standard error ("Error: " and the
// message) in quillo_record_error.
int quillo_record(const char* puzzleFile, const char* recordFile, int explain) {
  const double length = recordingLength(puzzleFile);
  kit::setRecordingProgress([length](double recordedMs) {
    quillo_record_progress(length > 0 ? std::min(recordedMs / length, 1.0) : 0);
  });
  kit::Arguments arguments = {"--record", recordFile};
  if (explain != 0)
    arguments.push_back("--explain");
  arguments.insert(arguments.end(), {"--", puzzleFile});

  DiscardedText discarded;
  std::stringbuf errors;
  std::streambuf* const out = std::cout.rdbuf(&discarded);
  std::streambuf* const err = std::cerr.rdbuf(&errors);
  const int status = programMain(arguments).status;
  std::cout.rdbuf(out);
  std::cerr.rdbuf(err);
  kit::setRecordingProgress({});

  lastError = errors.str();
  while (!lastError.empty() && lastError.back() == '\n')
    lastError.pop_back();
  return status;
}

const char* quillo_record_error() {
  return lastError.c_str();
}
}
