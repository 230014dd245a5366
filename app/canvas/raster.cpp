/*
 * Cuts far-off line segments down to a bounded square, so that their ends fit in integers.
 */
#include "canvas/raster.h"

#include <algorithm>

namespace cvvd {

bool ClipFar(PixelPoint& a, PixelPoint& b) {
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x + kFar, kFar - a.x, a.y + kFar, kFar - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    // Heading inwards across this edge, t raises the start; heading outwards, it lowers the end.
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  if (t0 > t1) return false;
  // Both ends are measured from the old a, which the next line overwrites.
  const PixelPoint from = a;
  a = {RoundHalfUp(from.x + t0 * dx), RoundHalfUp(from.y + t0 * dy)};
  b = {RoundHalfUp(from.x + t1 * dx), RoundHalfUp(from.y + t1 * dy)};
  return true;
}

}  // namespace cvvd
