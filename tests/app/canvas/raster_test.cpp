// The reference walks that lines and circles become pixels by.
#include "canvas/raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

namespace cvvd {
namespace {

TEST(LinePixels, IncludeBothEndsAndOnePixelPerMajorStep) {
  struct Case {
    int x0, y0, x1, y1;
  } cases[] = {{0, 0, 0, 0},  {0, 0, 7, 0},    {0, 0, 0, -5}, {0, 0, 7, 3}, {0, 0, -3, 7},
               {5, 5, -4, 2}, {2, -3, -6, -9}, {0, 0, 6, 6},  {0, 0, -6, 6}};
  for (const Case& c : cases) {
    std::set<std::pair<int, int>> seen;
    int visits = 0;
    ForEachLinePixel(c.x0, c.y0, c.x1, c.y1, [&](int x, int y) {
      ++visits;
      seen.insert({x, y});
    });
    const int steps = std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0));
    EXPECT_EQ(visits, steps + 1) << c.x1 << "," << c.y1;
    EXPECT_EQ(int(seen.size()), visits);
    EXPECT_TRUE(seen.count({c.x0, c.y0}));
    EXPECT_TRUE(seen.count({c.x1, c.y1}));
  }
}

TEST(CirclePixels, AreEightfoldSymmetricOnTheRadiusAndVisitedOnce) {
  for (double r : {0.0, 0.4, 1.0, 2.5, 25.0 / 3, 8.0, 20.0, 37.7}) {
    std::map<std::pair<int, int>, int> visits;
    ForEachCirclePixel(0, 0, r, [&](int x, int y) { ++visits[{x, y}]; });
    for (const auto& [p, n] : visits) {
      EXPECT_EQ(n, 1) << "radius " << r << " pixel " << p.first << "," << p.second;
      const auto [x, y] = p;
      for (auto m : {std::pair{-x, y}, {x, -y}, {-x, -y}, {y, x}, {-y, x}, {y, -x}, {-y, -x}}) {
        EXPECT_TRUE(visits.count(m)) << "radius " << r << " mirror of " << x << "," << y;
      }
      EXPECT_LT(std::fabs(std::hypot(x, y) - r), 1.0) << "radius " << r;
    }
  }
  int n = 0;
  ForEachCirclePixel(0, 0, 25.0 / 3, [&](int, int) { ++n; });
  EXPECT_EQ(n, 48);  // the radius-1 circle the program draws
  // Just under a half rounds down to a single pixel, not up to a ring of four.
  n = 0;
  ForEachCirclePixel(0, 0, 0.49999999999999994, [&](int, int) { ++n; });
  EXPECT_EQ(n, 1);
}

}  // namespace
}  // namespace cvvd
