// What the simulated device shows while its display toggle says time: its clock, the time
// large in the middle of the screen and the date smaller below it, light on black.
#pragma once

#include "picture/picture_canvas.h"
#include "sim/device_clock.h"

namespace orvelo::sim {

PictureCanvas render_clock_face(const DeviceClock& time);

}  // namespace orvelo::sim
