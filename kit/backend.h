// What a platform must supply: a window that shows the off-screen image and reports its
// events, a font rasterizer, and an error box. Everything else in the kit is portable and
// talks to the platform only through these interfaces. Which backend supplies them is chosen
// when the program is built.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/image.h"

namespace kit {

using Clock = std::chrono::steady_clock;

// The keys a program may give a meaning to; every other key is OTHER.
enum class Key {
  SPACE,
  RIGHT,
  PERIOD,
  PLUS,
  EQUALS,
  MINUS,
  ZERO,
  ESCAPE,
  Q,
  LEFT,
  COMMA,
  PAGE_UP,
  PAGE_DOWN,
  HOME,
  END,
  OTHER
};

// Steps of a show worth finding again on a control that moves through it.
enum class StepMark { DEAD_END, SOLUTION };

struct WindowEvent {
  enum Kind {
    TIMED_OUT,        // the wait ran out with no event
    MOUSE_PRESSED,    // a mouse button went down inside the window
    MOUSE_RELEASED,   // a mouse button came up inside the window
    KEY_PRESSED,      // a key went down (held keys repeating are OTHER)
    EXPOSED,          // part of the window needs showing again
    CLOSE_REQUESTED,  // the user asked to close the window
    STEP_CHOSEN,      // the user chose a step of the show to see (the page's slider)
    OTHER,            // anything else (motion, focus): ignored
  };
  Kind kind = TIMED_OUT;
  int x = 0;  // for mouse events, in the window's pixels
  int y = 0;
  Key key = Key::OTHER;  // for KEY_PRESSED
  long step = 0;         // for STEP_CHOSEN, counted from 1
};

class PlatformWindow {
 public:
  virtual ~PlatformWindow() = default;
  // Shows image. Only the pixels inside changed differ from the image of the last present (on
  // the first present, and after an exposure, changed is the whole image); a backend that has
  // lost what it showed copies the whole image instead.
  virtual void present(const Image& image, const PixelRect& changed) = 0;
  // Called once as the graphics window closes, with the image as it was last drawn; changed
  // holds what differs from the last present. A screen has nothing to show any more; a
  // recording keeps it as its last picture. Must not throw.
  virtual void closing(const Image& /*image*/, const PixelRect& /*changed*/) {}
  virtual void setTitle(const std::string& title) = 0;
  // Where a show that can be gone through step by step stands, for a platform with a control
  // that moves along it (the page's slider): steps 1 to reached so far, the board showing
  // position. A platform with no such control ignores it, and the marks too.
  virtual void showStepPosition(long /*position*/, long /*reached*/) {}
  virtual void markStep(long /*step*/, StepMark /*mark*/) {}
  // Events that arrived before now are discarded, except close requests and exposures,
  // which are kept for the next nextEvent.
  virtual void discardPendingInput() = 0;
  // The next event; with a deadline, TIMED_OUT once it has passed (never before it). Without
  // one, blocks until an event arrives. Never spins. The kit builds this on waitEvent, and
  // does the deadline arithmetic and the precise last stretch itself; a test platform may
  // answer it directly.
  virtual WindowEvent nextEvent(std::optional<Clock::time_point> deadline);
  // The time that deadlines are set in: the steady clock's, unless a test platform keeps a
  // clock of its own (one that moves only as its waits run out, say).
  virtual Clock::time_point now() const { return Clock::now(); }

 protected:
  // The backend's own wait: the next event if one arrives within timeoutMs milliseconds,
  // TIMED_OUT otherwise. 0 only looks; a negative timeout waits with no limit.
  virtual WindowEvent waitEvent(int timeoutMs) = 0;
};

// The coverage of a piece of text and where it sits: the mask's top-left pixel lies left
// pixels right of the text's origin and top pixels below its baseline. Usually left is 0 and
// top is -ascent(); a glyph reaching further (an overhanging stroke, an accent above a
// capital at some sizes) moves them out so that nothing is cut off.
struct RenderedText {
  CoverageMask mask;
  int left = 0;
  int top = 0;
};

// One font at one size: whole-pixel metrics and coverage masks of Latin-1 text.
class FontFace {
 public:
  virtual ~FontFace() = default;
  virtual int ascent() const = 0;                            // pixels above the baseline
  virtual int textWidth(std::string_view latin1) const = 0;  // sum of the advances
  // Characters with no visible glyph (controls, blanks) leave no coverage; control
  // characters also measure 0.
  virtual RenderedText render(std::string_view latin1) const = 0;
};

struct FontRequest {
  std::string family;  // e.g. "Courier"
  bool bold = false;
  bool italic = false;
  int pixelSize = 0;  // > 0
};

class Platform {
 public:
  virtual ~Platform() = default;
  // A window whose drawing area is width x height pixels. Raises ErrorException when no window
  // can be opened (for instance, no display).
  virtual std::unique_ptr<PlatformWindow> openWindow(int width, int height,
                                                     const std::string& title) = 0;
  // Raises ErrorException when no suitable face is installed.
  virtual std::unique_ptr<FontFace> openFont(const FontRequest& request) = 0;
  // Shows a modal error box; does nothing where there is no display.
  virtual void showErrorBox(const std::string& caption, const std::string& text) = 0;
  // The scale the desktop asks of programs (2 on a screen set up for twice the usual pixel
  // density); 1 where it sets none or cannot say.
  virtual double desktopScale() { return 1; }
};

// The platform the kit uses; the build's own unless a test has installed another.
Platform& platform();
// Installs a platform for the rest of the process (or until the next call); nullptr
// restores the build's own.
void installPlatform(std::unique_ptr<Platform> replacement);

// Supplied by the backend the build chose: its platform, and its font rasterizer, which needs
// no window (so the headless platform draws real text with it).
std::unique_ptr<Platform> makeDefaultPlatform();
std::unique_ptr<FontFace> openSystemFont(const FontRequest& request);

}  // namespace kit
