// The inspector panel beside the board: the search's state at the step the board shows, drawn
// with the graphics window's own operations so that every platform shows the same picture.
#pragma once

#include <string>

#include "display/search_explainer.h"
#include "kit/graphics_window.h"

// The panel's width, in window units; it is as high as the board's drawing area.
inline constexpr double PANEL_WIDTH = 360;

// The colours of the memo's shading on the board, by how many dead positions a cell holds:
// one, two, three or more.
extern const std::string MEMO_SHADES[3];
// The shade for a cell holding count dead positions; "" for none.
const std::string& memoShade(int count);

// What the panel draws.
struct PanelView {
  const SearchExplainer* explainer = nullptr;
  Explanation state;
  bool legend = false;  // the memo's shading is on the board: explain its colours
  // Text painted with no smoothing, in the panel's few colours alone: for a recording, whose
  // frames hold 256 colours, board and panel together.
  bool crispText = false;
};

// Draws the panel with its left edge at left, from the top of the drawing area down to
// height, touching nothing outside that. The window's font is left changed: whoever draws
// text next sets its own.
void drawInspectorPanel(kit::GraphicsWindow& window, double left, double height,
                        const PanelView& view);
