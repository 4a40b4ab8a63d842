// The show recorded instead of shown: quillo --record FILE writes the whole run as an animated
// GIF, with no window and no display.
#pragma once

#include <functional>

#include "driver/command_line.h"
#include "kit/entry.h"

// Runs show, the whole run with its console story, on a platform that records it into
// options.recordFile, and completes the file once show has returned. No one watches a
// recording, so the console is not held; an error is reported here as the entry reports one
// ("Error: " and its message on standard error) but ends the run with status 1, leaving no
// file behind and any file already at that path as it was. Console text that cannot be
// written to standard output is such an error.
kit::RunEnd recordShow(const ProgramOptions& options, const std::function<void()>& show);
