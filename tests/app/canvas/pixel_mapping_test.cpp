// The one mapping from window units to pixels, at every density, and the
// colour layout.
#include "canvas/pixel_mapping.h"

#include <gtest/gtest.h>

#include <utility>

#include "canvas/canvas.h"

namespace cvvd {
namespace {

const PixelMapping k96;  // the densities of an ordinary screen

TEST(PixelMapping, PlacesTheCornerTheOriginAndTheUnits) {
  struct Case {
    float x, y;
    double px, py;
  } cases[] = {
      {-60, -30, 0, 0},           {0, 0, 500, 200},   {1, 0, 508, 200},   {2, 0, 517, 200},
      {3, 3, 525, 220},           {0, 1, 500, 207},   {55, 68, 958, 653}, {-0.3846f, 32, 497, 413},
      {29.64f, 61.05f, 747, 607}, {-61, -31, -8, -7},
  };
  for (const Case& c : cases) {
    const PixelPoint p = k96.ToPixel(c.x, c.y);
    EXPECT_EQ(p.x, c.px) << c.x << "," << c.y;
    EXPECT_EQ(p.y, c.py) << c.x << "," << c.y;
  }
  // The canvas holds everything drawn: the curve's end and baseline plus a circle.
  const PixelPoint far = k96.ToPixel(55 + 1, 68 + 1.25f);
  EXPECT_LT(far.x, Canvas::kWidth);
  EXPECT_LT(far.y, Canvas::kHeight);
}

// The same window point lands where its size in inches puts it, on screens
// of 96, 120, 144 and 192 dots per inch; the canvas covers the same part of
// the plane; a circle's radius scales with the units; lines stay one pixel.
TEST(PixelMapping, KeepsThePictureItsSizeInInches) {
  struct Case {
    double dpi;
    double origin_x, origin_y, right_x, bottom_y, left_x;
    int radius, width, height;
  } cases[] = {
      {96, 500, 200, 958, 653, 35, 8, 1000, 700},
      {120, 625, 250, 1198, 817, 44, 10, 1250, 875},
      {144, 750, 300, 1438, 980, 53, 13, 1500, 1050},
      {192, 1000, 400, 1917, 1307, 71, 17, 2000, 1400},
  };
  for (const Case& c : cases) {
    const PixelMapping m(c.dpi);
    const PixelPoint corner = m.ToPixel(-60, -30), origin = m.ToPixel(0, 0);
    EXPECT_EQ(corner.x, 0) << c.dpi;
    EXPECT_EQ(corner.y, 0) << c.dpi;
    EXPECT_EQ(origin.x, c.origin_x) << c.dpi;
    EXPECT_EQ(origin.y, c.origin_y) << c.dpi;
    // The reference curve's two ends on its baseline.
    EXPECT_EQ(m.ToPixel(55, 68).x, c.right_x) << c.dpi;
    EXPECT_EQ(m.ToPixel(55, 68).y, c.bottom_y) << c.dpi;
    EXPECT_EQ(m.ToPixel(-55.7692299f, 68).x, c.left_x) << c.dpi;

    Canvas canvas(m);
    EXPECT_EQ(canvas.width(), c.width) << c.dpi;
    EXPECT_EQ(canvas.height(), c.height) << c.dpi;
    const int ox = int(origin.x), oy = int(origin.y);
    canvas.Circle(0, 0, 1, kRed);
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      EXPECT_EQ(canvas.ColourAt(ox + dx * c.radius, oy + dy * c.radius), kRed) << c.dpi;
      EXPECT_EQ(canvas.ColourAt(ox + dx * (c.radius + 1), oy + dy * (c.radius + 1)), kWhite)
          << c.dpi;
    }
    canvas.Line(-50, 60, 40, 60, kBlack);
    const int row = int(m.ToPixel(0, 60).y);
    EXPECT_EQ(canvas.ColourAt(ox, row), kBlack) << c.dpi;
    EXPECT_EQ(canvas.ColourAt(ox, row - 1), kWhite) << c.dpi;
    EXPECT_EQ(canvas.ColourAt(ox, row + 1), kWhite) << c.dpi;
  }
}

TEST(ColourLayout, SwapsRedAndBlueBothWays) {
  EXPECT_EQ(SwapRedBlue(kRed), 0xFF0000u);
  EXPECT_EQ(SwapRedBlue(kBlue), 0x0000FFu);
  EXPECT_EQ(SwapRedBlue(kGreen), 0x00C000u);
  EXPECT_EQ(SwapRedBlue(SwapRedBlue(0x123456u)), 0x123456u);
}

}  // namespace
}  // namespace cvvd
