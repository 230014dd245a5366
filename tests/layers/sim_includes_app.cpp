// Must not compile: the simulation cannot see the window's code.
#include "app/canvas.h"
#include "sim/surface.h"

int Probe() {
  return cvvd::Canvas::kWidth;
}
