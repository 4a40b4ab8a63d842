// What a window reports to the program, and the clock its waits are measured by: the types
// that both sides of the platform seam use, the program and the backends alike.
#pragma once

#include <chrono>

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
  ENTER,
  I,
  M,
  OTHER
};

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

}  // namespace kit
