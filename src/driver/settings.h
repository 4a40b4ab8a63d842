// The settings the program takes from its environment for its window.
#pragma once

#include "kit/graphics_window.h"

// The factor QUILLO_PAUSE_SCALE sets for every pause: 1 when unset or empty; raises
// kit::ErrorException for anything but a non-negative decimal number.
double pauseScaleFromEnvironment();

// QUILLO_HOLD_AT_STEP: the step of the show to run to with no pauses and hold at, paused; 0
// when unset. Raises an error for anything but a whole number from 1 to MAX_HOLD_STEP.
inline constexpr long MAX_HOLD_STEP = 2147483647;
long holdStepFromEnvironment();

// The zooms the board window is drawn at: 1 to 4 in steps of a quarter.
inline constexpr double MIN_ZOOM = 1;
inline constexpr double MAX_ZOOM = 4;

// The zoom for a desktop that asks programs to scale by desktopScale: the nearest quarter,
// held to the zooms above (1 for a scale that is not a positive number).
double zoomForDesktopScale(double desktopScale);
// The zoom QUILLO_ZOOM sets, or, when it is unset or empty, the one for the platform's
// desktop scale; raises kit::ErrorException for anything but a number from 1 to 4 in steps
// of 0.25.
double zoomFromEnvironment();

// The board window's options: its title, the zoom and the pause scale above.
kit::WindowOptions windowOptionsFromEnvironment();
