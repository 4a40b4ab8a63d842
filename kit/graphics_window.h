// The graphics window: drawing operations that paint into an off-screen image and return at
// once, and the two waits (a pause and a mouse click) that first bring the screen up to date
// from that image and keep the window answering while they block.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "kit/backend.h"
#include "kit/image.h"

namespace kit {

class GraphicsWindow {
 public:
  // Opens a visible window with a drawing area of width x height pixels, white and empty.
  GraphicsWindow(double width, double height);
  ~GraphicsWindow();
  GraphicsWindow(const GraphicsWindow&) = delete;
  GraphicsWindow& operator=(const GraphicsWindow&) = delete;

  // Fills the whole drawing area with the background colour (white).
  void erase();
  // The colour of every later drawing operation: "#rrggbb" or a colour name.
  void setColor(std::string color);
  // "Family-Style-Size", e.g. "Courier-Bold-32": the face for later text drawing and measuring.
  void setFont(std::string font);

  // Rectangles in window units, each edge placed on the nearest pixel boundary.
  void fillRectangle(double x, double y, double width, double height);
  // One pixel wide, along the inside of exactly the area fillRectangle would cover.
  void outlineRectangle(double x, double y, double width, double height);
  // (x, y) is the left end of the text's baseline; only the glyphs are painted.
  void drawText(std::string text, double x, double y);
  // Until clearClip, the three drawing operations above paint only inside this rectangle,
  // placed as fillRectangle places it; erase still fills the whole drawing area.
  void setClip(double x, double y, double width, double height);
  void clearClip();
  // Advance width of text in the current font, in whole pixels.
  double textWidth(std::string text) const;
  // Height of the current font above the baseline, in whole pixels.
  double fontAscent() const;

  // Brings the screen up to date, then blocks for the given milliseconds (fraction dropped,
  // scaled by QUILLO_PAUSE_SCALE). Raises WindowClosed if the user closes the window.
  void pause(double milliseconds);
  // Brings the screen up to date, then blocks until a mouse button is pressed and released
  // in the window. Clicks made before the call do not count. Raises WindowClosed likewise.
  void waitForClick();

  // The off-screen image, for inspection.
  const Image& image() const { return image_; }

 private:
  // The face for text; nullptr when the font's size selects none (a size of 0 or less).
  // Until the first setFont it is "Courier-Plain-12", opened on first use.
  const FontFace* currentFont() const;
  const FontFace* faceFor(const std::string& font) const;
  void present();
  void handle(const WindowEvent& event);

  Image image_;
  Rgb color_;
  double pauseScale_;
  std::unique_ptr<PlatformWindow> window_;
  // By font description; the default face is opened lazily, hence mutable.
  mutable std::map<std::string, std::unique_ptr<FontFace>> fonts_;
  mutable const FontFace* font_ = nullptr;
  mutable bool fontChosen_ = false;
};

// The factor QUILLO_PAUSE_SCALE sets for every pause: 1 when unset; raises ErrorException
// for anything but a non-negative decimal number.
double pauseScaleFromEnvironment();

}  // namespace kit
