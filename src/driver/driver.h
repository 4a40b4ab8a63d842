// The program's main routine and the fixed name of the puzzle it reads.
#pragma once

#include <string>

#include "kit/entry.h"  // declares programMain(), which the kit's process entry calls once

// The puzzle file, relative to the working directory.
extern const std::string PUZZLE_FILE;
