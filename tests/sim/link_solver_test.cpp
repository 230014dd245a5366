/*
 * Checks the circle intersection behind the linkage at two levels: LinkSolver, which stores its
 * point and error flag in a WindowNumbers, and IntersectCircles, which returns an optional point.
 * Fixed cases pin down points and what a failed solve leaves untouched; random and swept cases
 * measure distances to the centres instead. The order of the centres decides which of two
 * intersections comes back, and Cross turns that side into a sign.
 */
#include "sim/link_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "support/mechanism.h"

namespace cvvd {
namespace {

using testing::kPi;

// Worked results: centres, radii, and the point (or none); tolerance 1e-13
// for exact values and 1e-6 for those given to six decimals.
TEST(LinkSolver, WorkedResults) {
  const double y15 = -22.444376;
  // Rows with meets false never have x, y or tolerance read. With both centres on the x axis, x
  // lies (d^2 + ra^2 - rb^2) / 2d from the first: d 5 and radii 5 and 9 give (25 + 25 - 81) / 10 =
  // -3.1.
  struct Case {
    const char* what;
    double ax, ay, bx, by, ra, rb;
    bool meets;
    double x, y, tolerance;
  } cases[] = {
      {"equilateral, point above", 0, 0, 10, 0, 10, 10, true, 5, -8.660254, 1e-6},
      {"centres swapped, the other point", 10, 0, 0, 0, 10, 10, true, 5, 8.660254, 1e-6},
      {"3-4-5", 0, 0, 5, 0, 4, 3, true, 3.2, -2.4, 1e-13},
      {"vertical centre line, down", 0, 0, 0, 10, 10, 10, true, 8.660254, 5, 1e-6},
      {"vertical centre line, up", 0, 0, 0, -10, 10, 10, true, -8.660254, -5, 1e-6},
      {"touching from outside", 0, 0, 10, 0, 4, 6, true, 4, 0, 1e-13},
      {"touching, second inside first", 0, 0, 4, 0, 10, 6, true, 10, 0, 1e-13},
      {"touching, first inside second", 0, 0, 4, 0, 6, 10, true, -6, 0, 1e-13},
      {"obtuse at the first centre", 0, 0, 5, 0, 5, 9, true, -3.1, -3.923009, 1e-6},
      {"right angle at the first centre", 0, 0, 3, 0, 4, 5, true, 0, -4, 1e-13},
      {"obtuse at the second centre", 0, 0, 1, 0, 10, 9.5, true, 5.375, -8.432637, 1e-6},
      {"the system's first solve", 7, 0, 24, 0, 24, 24, true, 15.5, y15, 1e-6},
      {"the system's second solve", 0, 0, 15.5, -std::sqrt(503.75), 24, 24, true, -8.5, y15, 1e-6},
      {"too far apart", 0, 0, 30, 0, 10, 10, false, 0, 0, 0},
      {"one inside the other", 0, 0, 1, 0, 10, 2, false, 0, 0, 0},
      {"same centre, radii differ", 0, 0, 0, 0, 5, 6, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    WindowNumbers w;
    w.pi = kPi;
    // Marker values that no row expects, exact in binary, so an exact comparison shows whether a
    // failed solve wrote to them.
    w.x = 111.5;
    w.y = -222.25;
    LinkSolver(w, c.ax, c.ay, c.bx, c.by, c.ra, c.rb);
    if (c.meets) {
      EXPECT_NEAR(w.x, c.x, c.tolerance) << c.what;
      EXPECT_NEAR(w.y, c.y, c.tolerance) << c.what;
      EXPECT_EQ(w.er, 0) << c.what;
    } else {
      EXPECT_EQ(w.x, 111.5) << c.what;
      EXPECT_EQ(w.y, -222.25) << c.what;
      EXPECT_EQ(w.er, 1) << c.what;
    }
  }
}

TEST(LinkSolver, ErStaysSetAfterALaterSuccess) {
  WindowNumbers w;
  w.pi = kPi;
  LinkSolver(w, 0, 0, 30, 0, 10, 10);
  // The new point is stored although er stays 1, so er tells that some solve failed, not which.
  LinkSolver(w, 0, 0, 5, 0, 4, 3);
  EXPECT_EQ(w.er, 1);
  EXPECT_NEAR(w.x, 3.2, 1e-13);
}

TEST(LinkSolver, IdenticalCirclesGiveNoPointAndNoNaN) {
  for (double r : {5.0, 0.0}) {
    WindowNumbers w;
    w.pi = kPi;
    w.x = 1;
    w.y = 2;
    LinkSolver(w, 3, 4, 3, 4, r, r);
    // A NaN would fail here too, since it equals nothing.
    EXPECT_EQ(w.x, 1);
    EXPECT_EQ(w.y, 2);
    EXPECT_EQ(w.er, 1);
  }
}

// Cross product of (B - A) and (P - A).
double Cross(double ax, double ay, double bx, double by, const Point& p) {
  return (bx - ax) * (p.y - ay) - (by - ay) * (p.x - ax);
}

TEST(LinkSolver, RandomMeetingCirclesGiveTheLeftHandPoint) {
  // The fixed seed repeats the same cases on one standard library, so the printed n identifies the
  // circles.
  std::mt19937_64 rng(20261218);
  std::uniform_real_distribution<double> coord(-50, 50), radius(0.5, 40), share(0.02, 0.98);
  for (int n = 0; n < 20000; ++n) {
    const double ax = coord(rng), ay = coord(rng), ra = radius(rng), rb = radius(rng);
    // A centre distance strictly between |ra - rb| and ra + rb, in a random direction.
    const double lo = std::fabs(ra - rb), hi = ra + rb;
    // Radii 10 and 4 with share 0.5 give 6 + 0.5 * 8 = 10. Keeping share off 0 and 1 avoids
    // touching circles, where rounding could decide whether they meet.
    const double dist = lo + share(rng) * (hi - lo);
    const double dir = coord(rng);
    const double bx = ax + dist * std::cos(dir), by = ay + dist * std::sin(dir);

    const auto p = IntersectCircles(ax, ay, bx, by, ra, rb, kPi);
    ASSERT_TRUE(p.has_value()) << n;
    const double scale = std::max({ra, rb, dist});
    EXPECT_NEAR(std::hypot(p->x - ax, p->y - ay), ra, 1e-9 * scale) << n;
    EXPECT_NEAR(std::hypot(p->x - bx, p->y - by), rb, 1e-9 * scale) << n;
    EXPECT_LE(Cross(ax, ay, bx, by, *p), 1e-9 * scale * scale) << n;

    // Swapping centres and radii keeps the circles but reverses the direction, so the other
    // intersection is due. Cross still runs from a to b, hence the opposite sign.
    const auto other = IntersectCircles(bx, by, ax, ay, rb, ra, kPi);
    ASSERT_TRUE(other.has_value());
    EXPECT_GE(Cross(ax, ay, bx, by, *other), -1e-9 * scale * scale) << n;
    EXPECT_NEAR(std::hypot(other->x - ax, other->y - ay), ra, 1e-9 * scale) << n;
  }
}

TEST(LinkSolver, SystemRangeLiesOnTheBisectorLeftOfTheCentreLine) {
  // Steps of 0.25 are exact in binary, so the loop does reach 31.
  for (double dist = 17; dist <= 31; dist += 0.25) {
    for (int k = 0; k < 64; ++k) {
      const double dir = k * kPi / 32 - kPi / 2;
      const double ax = 7 * std::cos(k), ay = 7 * std::sin(k);
      const double bx = ax + dist * std::cos(dir), by = ay + dist * std::sin(dir);
      const auto p = IntersectCircles(ax, ay, bx, by, 24, 24, kPi);
      ASSERT_TRUE(p.has_value());
      // Equal radii: the point is equally far from both centres...
      EXPECT_NEAR(std::hypot(p->x - ax, p->y - ay), std::hypot(p->x - bx, p->y - by), 1e-9);
      // ...at the height sqrt(24^2 - (dist/2)^2) on the negative cross side.
      const double height = std::sqrt(576 - dist * dist / 4);
      // Cross divided by dist is the signed distance from the centre line: about -22.444 at dist
      // 17.
      EXPECT_NEAR(Cross(ax, ay, bx, by, *p) / dist, -height, 1e-9) << dist << " " << k;
    }
  }
}

}  // namespace
}  // namespace cvvd
