#include "sim/link_solver.h"

#include <cmath>

namespace cvvd {

// The triangle A, B, P has sides dist, ra and rb. Heron's formula gives its
// squared area; area2 < 0 means no such triangle, so the circles miss. The
// height of P over the line AB is 2 * area / dist, and alpha, the angle at A,
// follows from the height and the leg from A to the foot of that height.
std::optional<Point> IntersectCircles(double ax, double ay, double bx, double by, double ra,
                                      double rb, double pi) {
  const double dx = bx - ax;
  const double dy = by - ay;
  const double dist = std::sqrt(dx * dx + dy * dy);
  const double semi = 0.5 * ((dist + ra) + rb);
  const double area2 = ((semi * (semi - dist)) * (semi - ra)) * (semi - rb);
  if (area2 < 0) return std::nullopt;
  // Coinciding centres get past the test above only with equal radii: the
  // same circle twice, with no single point (the height would be 0 / 0).
  if (dist == 0) return std::nullopt;

  const double area = std::sqrt(area2);
  const double height = (2 * area) / dist;
  const double dir = DirectionAngle(dx, dy, pi);
  // The absolute values keep a difference that rounds just below 0 out of sqrt.
  const double leg1 = std::sqrt(std::fabs(ra * ra - height * height));
  const double leg2 = std::sqrt(std::fabs(rb * rb - height * height));
  double alpha = leg1 != 0 ? std::atan(height / leg1) : pi / 2;
  // Obtuse at A: the foot lies beyond A, away from B, so leg2 = dist + leg1.
  if (leg2 > dist && leg2 > leg1) alpha = pi - alpha;
  const double theta = dir - alpha;
  return Point{ax + ra * std::cos(theta), ay + ra * std::sin(theta)};
}

}  // namespace cvvd
