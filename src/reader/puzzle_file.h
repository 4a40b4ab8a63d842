// Reading a puzzle file into a character grid and a start cell.
//
// The file holds, in order: the column count and the row count; the start cell's row and
// column; then one line per grid row, whose first colCount characters are the row's cells.
// Numbers are signed decimal integers preceded by any white space (line ends included), so a
// header may be split over lines; after the second and the fourth number the rest of that line
// is ignored. CR LF ends a line just as LF does; any other CR is a character like the rest.
// Row characters are taken as they are, blanks included; longer lines are cut and lines after
// the last row are ignored. A UTF-8 byte-order mark at the very start is skipped.
#pragma once

#include <istream>
#include <string>

#include "common/coord.h"
#include "kit/grid.h"

// Fills grid and start from the named file. A negative size raises the grid's own size error;
// any other file that cannot be read as a puzzle raises kit::ErrorException with a message that
// names the file (and the line, where there is one to name). A start cell outside the grid is
// not checked here, and a grid with no rows or no columns needs no row lines.
void readPuzzleFile(kit::Grid<char>& grid, coord& start, const std::string& fileName);

// The same reading from a stream, starting where the stream stands; name stands for the
// stream in messages. A stream that cannot tell its size (a pipe) is read all the same.
void readPuzzle(std::istream& in, kit::Grid<char>& grid, coord& start, const std::string& name);
