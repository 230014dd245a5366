#pragma once

#include "canvas/canvas.h"
#include "window/events.h"
#include "sim/surface.h"

namespace cvvd {

// What a build of the program may put between the main window and its
// canvas or its frame loop; the program itself puts nothing (the measuring
// builds in bench/ do).
class Variant {
 public:
  virtual ~Variant() = default;
  // What the main window draws on.
  virtual Surface& SurfaceFor(Canvas& canvas) { return canvas; }
  // What the pause gate asks for events.
  virtual EventPump& PumpFor(EventPump& frames) { return frames; }
};

// The whole program: opens the display and the window, runs the main
// window's activation in the frame loop until Esc or the close control, and
// returns the exit status: 0; 1 when the window cannot be opened or is lost,
// after one line on standard error; 2 after a run-time fault.
int RunProgram(Variant& variant);

}  // namespace cvvd
