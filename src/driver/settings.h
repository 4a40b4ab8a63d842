// The settings the program takes from its environment for its window.
#pragma once

#include "kit/graphics_window.h"

// The factor QUILLO_PAUSE_SCALE sets for every pause: 1 when unset or empty; raises
// kit::ErrorException for anything but a non-negative decimal number.
double pauseScaleFromEnvironment();

// The board window's options: its title, the pause scale above, and the platform's desktop
// scale as the zoom.
kit::WindowOptions windowOptionsFromEnvironment();
