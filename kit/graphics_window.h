// The graphics window: drawing operations that paint into an off-screen image and return at
// once, and the two waits (a pause and a mouse click) that first bring the screen up to date
// from that image and keep the window answering while they block.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/events.h"
#include "kit/image.h"

namespace kit {

// The platform's side of a window and of a font (kit/backend.h).
class PlatformWindow;
class FontFace;

// What the program decides about its window when it opens it.
struct WindowOptions {
  // The title the window opens with; the program names its window.
  std::string title;
  // Pixels per window unit: every position and size, and every font, is multiplied by it, so
  // a zoomed window is drawn at its full resolution rather than enlarged.
  double zoom = 1;
  // Multiplies every pause.
  double pauseScale = 1;
};

class GraphicsWindow {
 public:
  // Opens a visible window with a drawing area of width x height window units, white and empty.
  GraphicsWindow(double width, double height, const WindowOptions& options = {});
  ~GraphicsWindow();
  GraphicsWindow(const GraphicsWindow&) = delete;
  GraphicsWindow& operator=(const GraphicsWindow&) = delete;

  // Makes the drawing area width x height window units, keeping what is drawn where the old and
  // the new areas overlap (from the top-left corner), white where the area grows. False,
  // changing nothing, when the platform's window cannot change its size; the clip is cleared.
  bool resize(double width, double height);

  // Fills the whole drawing area with the background colour (white).
  void erase();
  // The colour of every later drawing operation: "#rrggbb" or a colour name.
  void setColor(std::string color);
  // "Family-Style-Size", e.g. "Courier-Bold-32": the face for later text drawing and measuring.
  void setFont(std::string font);

  // Rectangles in window units, each edge placed on the nearest pixel boundary.
  void fillRectangle(double x, double y, double width, double height);
  // A line one window unit wide, max(1, round(zoom)) pixels, along the inside of exactly the
  // area fillRectangle would cover: each side's band starts on that area's edge and reaches
  // inwards, as the one-pixel line does at zoom 1.
  void outlineRectangle(double x, double y, double width, double height);
  // (x, y) is the left end of the text's baseline; only the glyphs are painted.
  void drawText(std::string text, double x, double y);
  // Smoothed (the default), text is blended into what lies beneath it; otherwise each pixel is
  // painted in the colour or left as it is, where the glyph covers at least half of it or not,
  // so that text adds no colours of its own (a GIF frame holds 256 at most).
  void setTextSmoothing(bool smooth) { smoothText_ = smooth; }
  // Until clearClip, the three drawing operations above paint only inside this rectangle,
  // placed as fillRectangle places it; erase still fills the whole drawing area.
  void setClip(double x, double y, double width, double height);
  void clearClip();
  // Advance width of text in the current font, in window units (whole pixels at zoom 1).
  double textWidth(std::string text) const;
  // Height of the current font above the baseline, likewise.
  double fontAscent() const;

  // Brings the screen up to date, then blocks for the given milliseconds (fraction dropped)
  // times the pause scale, to the microsecond. Raises WindowClosed if the user closes the
  // window. While the window is paused the pause holds, the window still answering, until it
  // is resumed or stepped.
  void pause(double milliseconds);
  // Brings the screen up to date, then blocks until a mouse button is pressed and released
  // in the window. Clicks made before the call do not count. Raises WindowClosed likewise.
  void waitForClick();

  // Keys pressed while either wait blocks go to this handler, which may pause, step or
  // rescale the window, end the click wait as a click would, or raise WindowClosed to end the
  // run as closing the window does. Whatever it draws is on the screen before the wait goes on.
  void setKeyHandler(std::function<void(Key)> handler);
  // Called from the key handler during waitForClick: the wait returns once the handler does,
  // as after a click. Anywhere else it does nothing.
  void endClickWait() { clickWaitEnded_ = waitingForClick_; }
  // Likewise for a step of the show chosen on the platform's control (see showStepPosition).
  void setStepHandler(std::function<void(long)> handler);
  // A paused window holds every pause at its start (or, paused during one, where it stands)
  // until it is resumed; then the pause runs what was left of it.
  void setPaused(bool paused);
  bool isPaused() const { return paused_; }
  // While paused: lets the pause now held, or the next one, run its course, then holds again.
  // Steps asked for while one is under way are kept, each letting one more pause through.
  void step();
  // The factor of every later pause, and of what is left of a pause under way.
  void setPauseScale(double scale);
  double pauseScale() const { return pauseScale_; }
  // Sent at once. Sent between two waits, its time is taken off the next pause, as the time
  // the screen takes is: a title kept up to date never lengthens the show, however slowly the
  // system takes it (about a millisecond under Wine, where a pause is 20).
  void setTitle(const std::string& title);
  // Runs work, which draws; run between two waits, its time is taken off the next pause, as a
  // title's is, so that drawing beside the board never lengthens the show.
  void drawOffThePause(const std::function<void()>& work);
  // For a platform with a control that moves through the show (PlatformWindow's); a mark is
  // the program's own kind of step, handed on as it is.
  void showStepPosition(long position, long reached);
  void markStep(long step, int mark);
  // Likewise for a platform that tells the side panel in words (PlatformWindow's).
  void showPanelText(bool open, bool shaded, const std::string& text, bool atOnce);
  double zoom() const { return zoom_; }
  // Pixels across a line one window unit wide.
  int lineWidth() const { return lineWidth_; }
  // The time on the clock the pauses are measured by: the steady clock, unless the platform
  // keeps its own.
  Clock::time_point now() const;

  // The off-screen image, for inspection.
  const Image& image() const { return image_; }

 private:
  // The face for text; nullptr when the font's size selects none (a size of 0 or less).
  // Until the first setFont it is "Courier-Plain-12", opened on first use.
  const FontFace* currentFont() const;
  const FontFace* faceFor(const std::string& font) const;
  PixelRect toPixels(double x, double y, double width, double height) const;
  void noteDrawn(const PixelRect& rect);
  PixelRect takeChanged();
  void present();
  void presentWhole();
  void handle(const WindowEvent& event);
  bool holding() const { return paused_ && steps_ == 0; }

  Image image_;
  Rgb color_;
  bool smoothText_ = true;
  double zoom_;
  int lineWidth_;
  double pauseScale_;
  std::unique_ptr<PlatformWindow> window_;
  // By font description; the default face is opened lazily, hence mutable.
  mutable std::map<std::string, std::unique_ptr<FontFace>> fonts_;
  mutable const FontFace* font_ = nullptr;
  mutable bool fontChosen_ = false;
  PixelRect clip_;  // where drawing may reach, within the image
  // What the window was last given, and the rectangles drawn into since: a present compares
  // only those, so its cost follows what was drawn rather than the size of the image.
  std::vector<std::uint32_t> shown_;
  std::vector<PixelRect> drawn_;
  std::function<void(Key)> keyHandler_;
  std::function<void(long)> stepHandler_;
  bool paused_ = false;
  int steps_ = 0;  // pauses still to let through while paused
  // Whether the click wait is under way, and whether a key has ended it.
  bool waitingForClick_ = false;
  bool clickWaitEnded_ = false;
  // Whether a wait is under way (a key's title is then the wait's own time), and how long
  // the titles sent since the last wait took, on the window's clock.
  bool waiting_ = false;
  Clock::duration titleTime_{};
};

}  // namespace kit
