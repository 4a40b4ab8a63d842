// What a platform must supply: a window that shows the off-screen image and reports its
// events, a font rasterizer, and an error box. Everything else in the kit is portable and
// talks to the platform only through these interfaces. Each program links the backend it runs
// on; the portable kit links none.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/events.h"
#include "kit/image.h"
#include "kit/platform.h"

namespace kit {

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
  // Makes the window's drawing area width x height pixels, keeping its place on the screen;
  // the next present is then of the whole image. False, changing nothing, on a platform whose
  // window keeps the size it opened with (a recording).
  virtual bool resize(int /*width*/, int /*height*/) { return false; }
  // Where a show that can be gone through step by step stands, for a platform with a control
  // that moves along it (the page's slider): steps 1 to reached so far, the board showing
  // position. A platform with no such control ignores it, and the marks too: a mark is a
  // kind of the program's own, a plain number handed on to the control as it is.
  virtual void showStepPosition(long /*position*/, long /*reached*/) {}
  virtual void markStep(long /*step*/, int /*mark*/) {}
  // For a platform that also tells the window's side panel in words (the page, to assistive
  // technology): whether the panel is open, whether the board is shaded, the panel's text, and
  // whether it is to be told at once (a step moved by hand) or may wait its turn.
  virtual void showPanelText(bool /*open*/, bool /*shaded*/, const std::string& /*text*/,
                             bool /*atOnce*/) {}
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

// A request as the kit's font rules leave it for a rasterizer: its size checked positive, and
// "Courier" read as the system's Courier New.
struct NativeFontRequest {
  FontRequest asked;   // as the program asked for it
  std::string family;  // the family to ask the system for
  // Whether Courier was asked for. A system answers with some face whatever it has, so a
  // rasterizer that can tell which family it was given checks it with requireCourierStandIn.
  bool courier = false;
};

class Platform {
 public:
  virtual ~Platform() = default;
  // A window whose drawing area is width x height pixels. Raises ErrorException when no window
  // can be opened (for instance, no display).
  virtual std::unique_ptr<PlatformWindow> openWindow(int width, int height,
                                                     const std::string& title) = 0;
  // Raises ErrorException when no suitable face is installed. Unless a platform has fonts of its
  // own, the system's, through the kit's font rules (openSystemFont).
  virtual std::unique_ptr<FontFace> openFont(const FontRequest& request);
  // Shows a modal error box; does nothing where there is no display.
  virtual void showErrorBox(const std::string& caption, const std::string& text) = 0;
  // The scale the desktop asks of programs (2 on a screen set up for twice the usual pixel
  // density); 1 where it sets none or cannot say.
  virtual double desktopScale() { return 1; }
};

// Supplied by what each program links, not by the portable kit: the backend it runs on
// (kit_sdl, kit_win32, kit_web) or, for the headless tests, the kit with no backend
// (kit/freetype/). The build's own platform, made on the first call of platform() that finds
// none installed; and the font rasterizer, which needs no window, so the platforms without a
// screen draw real text with it too (through openSystemFont, kit/system_font.h).
std::unique_ptr<Platform> makeDefaultPlatform();
std::unique_ptr<FontFace> openNativeFont(const NativeFontRequest& request);

}  // namespace kit
