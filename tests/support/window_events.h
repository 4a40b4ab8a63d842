// Window events as a platform reports them, for scripting a platform in the tests.
#pragma once

#include "kit/events.h"

// A window event of a key going down, as a platform reports it.
inline kit::WindowEvent keyPress(kit::Key key) {
  return {kit::WindowEvent::KEY_PRESSED, 0, 0, key};
}

// A window event of a step chosen on the page's slider.
inline kit::WindowEvent stepChosen(long step) {
  kit::WindowEvent event{kit::WindowEvent::STEP_CHOSEN};
  event.step = step;
  return event;
}

// A window event of a timed wait that ran out: scripted, it ends the pause that takes it.
inline const kit::WindowEvent TIMED_OUT{kit::WindowEvent::TIMED_OUT};
