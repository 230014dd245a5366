#pragma once

#include <optional>

#include "sim/numbers.h"

namespace cvvd {

struct Point {
  double x;
  double y;
};

// The point at distance ra from A = (ax, ay) and rb from B = (bx, by), or none
// when the circles do not meet (or are one and the same circle). Of the two
// intersections it always picks the one reached by turning the direction A->B
// through -alpha: the cross product (B - A) x (P - A) is negative, or 0 when
// the circles touch. On the screen (y downwards) that is the left-hand side.
std::optional<Point> IntersectCircles(double ax, double ay, double bx, double by, double ra,
                                      double rb, double pi);

// The window's solver: on success writes x and then y; when the circles do not
// meet sets er to 1 and leaves x and y as they were.
inline void LinkSolver(WindowNumbers& w, double ax, double ay, double bx, double by, double ra,
                       double rb) {
  if (const auto p = IntersectCircles(ax, ay, bx, by, ra, rb, w.pi)) {
    w.x = p->x;
    w.y = p->y;
  } else {
    w.er = 1;
  }
}

}  // namespace cvvd
