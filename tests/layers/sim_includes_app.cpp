// Must not compile: the simulation cannot see the window's code.
#include "canvas/canvas.h"
#include "sim/surface.h"

int Probe() {
  return cvvd::Canvas::kWidth;
}
