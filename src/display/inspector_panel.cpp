// The inspector panel's drawing: its lines of text, wrapped to its width, and the text the
// search spells with the walk's part and the position sought or failed marked in the board's
// own colours.
#include "display/inspector_panel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "display/puzzle_display.h"

const std::string MEMO_SHADES[3] = {"#ffe6b3", "#ffc266", "#e69500"};

const std::string& memoShade(int count) {
  static const std::string NONE;
  if (count <= 0)
    return NONE;
  return MEMO_SHADES[std::min(count, 3) - 1];
}

namespace {

const std::string WHITE = "White";
const std::string GRAY = "Gray";
const std::string BLACK = "Black";
const std::string BODY_FONT = "Courier-Plain-12";
const std::string HEADING_FONT = "Courier-Bold-12";

constexpr double MARGIN = 12;
constexpr double LINE_HEIGHT = 15;
constexpr double GAP = 6;  // between the panel's parts

// line broken at blanks into pieces of at most width characters (a longer word is cut).
std::vector<std::string> wrap(const std::string& line, std::size_t width) {
  std::vector<std::string> pieces;
  std::size_t at = 0;
  while (line.size() - at > width) {
    std::size_t end = line.rfind(' ', at + width);
    if (end == std::string::npos || end <= at)
      end = at + width;
    pieces.push_back(line.substr(at, end - at));
    at = end;
    while (at < line.size() && line[at] == ' ')
      at++;
  }
  if (at < line.size() || pieces.empty())
    pieces.push_back(line.substr(at));
  return pieces;
}

// The text's positions in rows of at most width characters, each row ending after a blank
// where one lies within it: [begin, end) of each.
std::vector<std::pair<std::size_t, std::size_t>> textRows(const std::string& text,
                                                          std::size_t width) {
  std::vector<std::pair<std::size_t, std::size_t>> rows;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = std::min(at + width, text.size());
    if (end < text.size()) {
      const std::size_t blank = text.rfind(' ', end - 1);
      if (blank != std::string::npos && blank >= at)
        end = blank + 1;
    }
    rows.push_back({at, end});
    at = end;
  }
  return rows;
}

class PanelPainter {
 public:
  PanelPainter(kit::GraphicsWindow& window, double left) : window_(window), left_(left) {
    window_.setFont(BODY_FONT);
    advance_ = std::max(1.0, window_.textWidth("M"));
    ascent_ = window_.fontAscent();
    columns_ = static_cast<std::size_t>(std::max(1.0, (PANEL_WIDTH - 2 * MARGIN) / advance_));
    y_ = MARGIN;
  }
  std::size_t columns() const { return columns_; }
  double advance() const { return advance_; }

  // One line of text at the next row, char by char in the body font's grid.
  void line(const std::string& text, const std::string& font = BODY_FONT) {
    window_.setFont(font);
    window_.setColor(BLACK);
    const double baseline = y_ + ascent_;
    for (std::size_t i = 0; i < text.size(); i++) {
      if (text[i] != ' ')
        window_.drawText(std::string(1, text[i]), x(i), baseline);
    }
    y_ += LINE_HEIGHT;
  }
  void wrapped(const std::string& text) {
    for (const std::string& piece : wrap(text, columns_))
      line(piece);
  }
  void gap() { y_ += GAP; }
  double x(std::size_t column) const {
    return left_ + MARGIN + static_cast<double>(column) * advance_;
  }
  double y() const { return y_; }
  void skip(double height) { y_ += height; }
  kit::GraphicsWindow& window() { return window_; }

 private:
  kit::GraphicsWindow& window_;
  double left_;
  double advance_ = 1;
  double ascent_ = 0;
  std::size_t columns_ = 1;
  double y_ = 0;
};

// The text in rows, each character on its own square: the walk's part (or the part played
// back) in its colour, the marked position in the head's colour or red where it failed, and a
// dot for each blank so that the spaces can be counted.
void drawText(PanelPainter& painter, const SearchExplainer& explainer, const Explanation& state) {
  const std::string& text = explainer.text();
  const TextMarks marks = textMarks(explainer, state);
  const bool playback = state.kind == ShowStep::PLAYBACK && state.step > 0;
  const std::string& body = playback ? PLAYBACK_TRAIL_COLOR : PATH_COLOR;
  const std::string& head = playback ? PLAYBACK_HEAD_COLOR : PATH_HEAD_COLOR;
  kit::GraphicsWindow& window = painter.window();
  const double side = painter.advance();
  for (const auto& [begin, end] : textRows(text, painter.columns())) {
    const double top = painter.y();
    for (std::size_t p = begin; p < end; p++) {
      const double x = painter.x(p - begin);
      const int position = static_cast<int>(p);
      if (position == marks.marked) {
        if (marks.failed || playback) {
          window.setColor(marks.failed ? DEAD_END_COLOR : head);
          window.fillRectangle(x, top, side, LINE_HEIGHT);
        } else {
          // Sought, not yet found: a frame in the head's colour, two units thick.
          window.setColor(head);
          window.outlineRectangle(x, top, side, LINE_HEIGHT);
          window.outlineRectangle(x + 1, top + 1, side - 2, LINE_HEIGHT - 2);
        }
      } else if (position < marks.spelled) {
        window.setColor(body);
        window.fillRectangle(x, top, side, LINE_HEIGHT);
      }
      if (text[p] == ' ') {
        window.setColor(GRAY);
        window.fillRectangle(x + side / 2 - 1, top + LINE_HEIGHT / 2 - 1, 2, 2);
      }
    }
    std::string row = text.substr(begin, end - begin);
    // The characters themselves go on with no blanks drawn (the dots stand for them).
    painter.line(row);
  }
}

void drawLegend(PanelPainter& painter) {
  kit::GraphicsWindow& window = painter.window();
  painter.line("On the board, dead positions in a cell:");
  const char* const labels[] = {"1", "2", "3 or more"};
  std::string row;
  std::size_t column = 0;
  const double top = painter.y();
  for (int i = 0; i < 3; i++) {
    window.setColor(MEMO_SHADES[i]);
    window.fillRectangle(painter.x(column), top, 2 * painter.advance(), LINE_HEIGHT);
    window.setColor(GRAY);
    window.outlineRectangle(painter.x(column), top, 2 * painter.advance(), LINE_HEIGHT);
    row += "   " + std::string(labels[i]) + " ";
    column += 4 + std::string(labels[i]).size();
    if (row.size() < column)
      row.resize(column, ' ');
  }
  painter.line(row);
}

}  // namespace

void drawInspectorPanel(kit::GraphicsWindow& window, double left, double height,
                        const PanelView& view) {
  window.setClip(left, 0, PANEL_WIDTH, height);
  window.setTextSmoothing(!view.crispText);
  struct Smoothed {
    kit::GraphicsWindow& window;
    ~Smoothed() { window.setTextSmoothing(true); }
  } smoothed{window};
  window.setColor(WHITE);
  window.fillRectangle(left, 0, PANEL_WIDTH, height);
  // The panel's edge against the board.
  window.setColor(GRAY);
  window.fillRectangle(left, 0, 1, height);
  if (view.explainer == nullptr || !view.explainer->isOpen()) {
    window.clearClip();
    return;
  }
  const SearchExplainer& explainer = *view.explainer;
  const std::vector<std::string> lines = explanationLines(explainer, view.state);
  PanelPainter painter(window, left);
  // The heading, what just happened, the text's summary and the text itself, then the chain,
  // the memo and the counts.
  painter.line(lines[0], HEADING_FONT);
  painter.gap();
  painter.wrapped(lines[1]);
  painter.gap();
  painter.wrapped(lines[2]);
  drawText(painter, explainer, view.state);
  painter.gap();
  for (std::size_t i = 3; i < lines.size(); i++)
    painter.wrapped(lines[i]);
  if (view.legend) {
    painter.gap();
    drawLegend(painter);
  }
  window.clearClip();
}
