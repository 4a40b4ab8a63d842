// The shared pieces of the tests of the built program: texts, fixtures and the board check.
#include "program_run.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace xvfb {

// The surrounding quotes make blanks at either end show. A quote or backslash inside the text is
// copied as it is, so the result is for reading and cannot be turned back into the text reliably.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    if (ch == '\n') {
      out += "\\n";
    } else if (ch == '\r') {
      out += "\\r";
    } else if (ch == '\033') {
      out += "\\033";
    } else if (ch == '\007') {
      out += "\\007";
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// The first line gives columns before rows, so "7 5" is 7 across and 5 down. A file that cannot be
// opened raises no error here: it yields a puzzle of 0 by 0 with no lines.
Puzzle loadPuzzle(const std::string& name) {
  Puzzle puzzle;
  puzzle.path = std::string(QUILLO_XVFB_FIXTURES) + "/" + name;
  std::ifstream in(puzzle.path);
  std::string line;
  std::getline(in, line);
  std::istringstream(line) >> puzzle.cols >> puzzle.rows;
  std::getline(in, line);  // the start cell
  // Lines are kept untrimmed because a blank is a cell too. Puzzle::at does not check its indexes,
  // so there must be at least rows lines of at least cols characters.
  while (std::getline(in, line))
    puzzle.lines.push_back(line);
  return puzzle;
}

// Works in three passes: plan what each pixel must be, compare the screenshot with that plan while
// measuring each letter's ink, then judge the letters' positions. Faults are gathered rather than
// returned at the first, so one failure describes the whole picture.
testing::AssertionResult boardMatchesLayout(const Screenshot& shot, const Puzzle& puzzle,
                                            double zoom) {
  const Layout layout(puzzle, zoom);
  const int side = layout.side();  // in pixels
  const int line = layout.lineWidth();
  // This must come first: the loops below index the screenshot by side.
  if (shot.width != side || shot.height != side) {
    return testing::AssertionFailure() << "the screenshot is " << shot.width << " x " << shot.height
                                       << ", not " << side << " square";
  }
  // What each pixel must be: background, outline, or inside the box of cell row * 1000 + col.
  constexpr int kBackground = -1;
  // Both marks are negative, so they cannot clash with a cell's number, which starts at 0.
  constexpr int kOutline = -2;
  std::vector<int> role(static_cast<std::size_t>(side * side), kBackground);
  for (int r = 0; r < puzzle.rows; r++) {
    for (int c = 0; c < puzzle.cols; c++) {
      const auto box = layout.box(r, c);
      // Right and bottom are exclusive, and parts of a box beyond the screenshot are skipped.
      for (int y = std::max(box.top, 0); y < std::min(box.bottom, side); y++) {
        for (int x = std::max(box.left, 0); x < std::min(box.right, side); x++) {
          // Measured from the box's own edges, not the clamped ones, so a box cut off by the
          // window gets no outline along the cut. With a line of 2, a box from 10 to 50 has its
          // side edges at x 10, 11, 48 and 49.
          const bool edge = x < box.left + line || x >= box.right - line || y < box.top + line ||
                            y >= box.bottom - line;
          role[static_cast<std::size_t>(y * side + x)] = edge ? kOutline : r * 1000 + c;
        }
      }
    }
  }
  struct Ink {
    // Starting values that the first ink pixel replaces on all four sides; a right still at -1
    // means the cell had none.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool black = false;
  };
  // Both start beyond any real offset. If no letter is measured, highest minus lowest stays
  // negative and the baseline check passes.
  double lowestBaseline = side;
  double highestBaseline = -side;
  std::vector<Ink> ink(static_cast<std::size_t>(puzzle.rows * puzzle.cols));
  std::ostringstream wrong;
  int wrongCount = 0;
  // Every wrong pixel is counted but only the first 8 are listed, which keeps a wholly wrong
  // picture readable.
  auto report = [&](int x, int y, const Rgb& seen, const char* expected) {
    if (wrongCount++ < 8)
      wrong << "\n  (" << x << ", " << y << ") is " << toString(seen) << ", expected " << expected;
  };
  for (int y = 0; y < side; y++) {
    for (int x = 0; x < side; x++) {
      const Rgb seen = shot.at(x, y);
      const int what = role[static_cast<std::size_t>(y * side + x)];
      if (what == kBackground) {
        if (seen != kWhite)
          report(x, y, seen, "white background");
      } else if (what == kOutline) {
        if (seen != kGray)
          report(x, y, seen, "the gray outline of a box");
      } else {
        // Undoes the packing: 2003 is row 2, column 3. This holds only for fewer than 1000
        // columns.
        const int r = what / 1000;
        const int c = what % 1000;
        if (puzzle.at(r, c) == ' ') {
          if (seen != kWhite)
            report(x, y, seen, "white (a blank cell)");
        } else if (seen.r != seen.g || seen.g != seen.b) {
          // Grays pass, since smoothed letter edges produce them; only a tint is a fault.
          report(x, y, seen, "white or black ink");
        } else if (seen.r < 128) {
          // Only the darker half of the grays counts towards the extent, so faint edge pixels do
          // not widen it.
          Ink& cell = ink[static_cast<std::size_t>(r * puzzle.cols + c)];
          cell.left = std::min(cell.left, x);
          cell.right = std::max(cell.right, x);
          cell.top = std::min(cell.top, y);
          cell.bottom = std::max(cell.bottom, y);
          cell.black = cell.black || seen == kBlack;
        }
      }
    }
  }
  for (int r = 0; r < puzzle.rows; r++) {
    for (int c = 0; c < puzzle.cols; c++) {
      if (puzzle.at(r, c) == ' ')
        continue;
      const Ink& cell = ink[static_cast<std::size_t>(r * puzzle.cols + c)];
      const std::string where = "\n  cell (" + std::to_string(r) + ", " + std::to_string(c) +
                                ") '" + puzzle.at(r, c) + "': ";
      if (cell.right < 0 || !cell.black) {
        wrong << where << "no black ink";
        wrongCount++;
        // Without ink the extents are still the starting values and would spoil the baseline
        // range.
        continue;
      }
      // Centred across; and the part above the baseline is centred on the cell's middle, so
      // a capital letter always covers it.
      const double inkCentreX = (cell.left + cell.right + 1) / 2.0;
      if (std::abs(inkCentreX - layout.centreX(c)) > 1.5 * zoom) {
        wrong << where << "ink centred at x " << inkCentreX << ", cell centre "
              << layout.centreX(c);
        wrongCount++;
      }
      const double middle = layout.centreY(r);
      if (!(cell.top < middle && middle < cell.bottom + 1)) {
        wrong << where << "ink rows " << cell.top << " to " << cell.bottom
              << " miss the cell's middle " << middle;
        wrongCount++;
      }
      // These capitals all stand on the baseline, which lies the same way in every cell.
      lowestBaseline = std::min(lowestBaseline, cell.bottom + 1 - middle);
      // Bottom plus 1 is the ink's lower edge: a last row of 40 with the middle at 30.5 gives
      // 10.5.
      highestBaseline = std::max(highestBaseline, cell.bottom + 1 - middle);
    }
  }
  // Only the spread between cells is judged, not the baseline's height itself; it may reach one
  // pixel at zoom 1 and two at zoom 2.
  if (highestBaseline - lowestBaseline > zoom) {
    wrong << "\n  the baseline lies " << lowestBaseline << " to " << highestBaseline
          << " below the cells' middles";
    wrongCount++;
  }
  if (wrongCount == 0)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << wrongCount << " faults:" << wrong.str();
}

}  // namespace xvfb
