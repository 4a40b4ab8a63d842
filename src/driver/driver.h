// The program's main routine and the name of the puzzle it reads when it is given none.
#pragma once

#include <string>

#include "kit/entry.h"  // declares programMain(), which the kit's process entry calls once

// The puzzle file read when the command line names none, relative to the working directory.
extern const std::string PUZZLE_FILE;
