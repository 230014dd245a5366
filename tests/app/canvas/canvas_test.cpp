#include "canvas/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "sim/fault.h"

namespace cvvd {
namespace {

const PixelMapping k96;  // the densities of an ordinary screen

// The window point at the centre of pixel (px, py), at 96 dpi.
float UnitX(int px) {
  return float(px / k96.per_unit_x() - 60);
}
float UnitY(int py) {
  return float(py / k96.per_unit_y() - 30);
}

int CountNonWhite(const Canvas& c) {
  int n = 0;
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) n += c.ColourAt(x, y) != kWhite;
  }
  return n;
}

// The canvas's own loops against the reference walks, wholly on the canvas
// and straddling its edges, with radii changing from call to call.
TEST(Canvas, DrawsExactlyThePixelsOfTheReferenceWalks) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-20, 120);
  std::uniform_real_distribution<float> radius(0, 6);
  for (int n = 0; n < 400; ++n) {
    Canvas c(100, 80);
    std::set<std::pair<int, int>> expected;
    const auto keep = [&](int x, int y) {
      if (x >= 0 && y >= 0 && x < 100 && y < 80) expected.insert({x, y});
    };
    const int x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
    c.Line(UnitX(x0), UnitY(y0), UnitX(x1), UnitY(y1), kRed);
    ForEachLinePixel(x0, y0, x1, y1, keep);
    const float r = n % 3 == 0 ? 1.0f : radius(rng);
    c.Circle(UnitX(x1), UnitY(y0), r, kRed);
    ForEachCirclePixel(x1, y0, r * k96.per_unit_x(), keep);
    std::set<std::pair<int, int>> drawn;
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 100; ++x) {
        if (c.ColourAt(x, y) == kRed) drawn.insert({x, y});
      }
    }
    ASSERT_EQ(drawn, expected) << n;
  }
}

TEST(Canvas, DrawsShapesAtThePixelsTheMappingGives) {
  Canvas c(40, 30);
  c.PSet(UnitX(3), UnitY(4), kRed);
  EXPECT_EQ(c.ColourAt(3, 4), kRed);
  c.Line(UnitX(10), UnitY(20), UnitX(20), UnitY(25), kBlue);
  EXPECT_EQ(c.ColourAt(10, 20), kBlue);
  EXPECT_EQ(c.ColourAt(20, 25), kBlue);
  c.Circle(UnitX(25), UnitY(10), 1, kGreen);
  EXPECT_EQ(c.ColourAt(25, 2), kGreen);  // radius 25/3 rounds to 8 on the axes
  EXPECT_EQ(c.ColourAt(33, 10), kGreen);
  EXPECT_EQ(c.ColourAt(25, 10), kWhite);
  EXPECT_EQ(CountNonWhite(c), 1 + 11 + 48);
  c.Cls();
  EXPECT_EQ(CountNonWhite(c), 0);
}

TEST(Canvas, DropsWhatFallsOutsideAndNeverWraps) {
  Canvas c(10, 10);
  // A line across the whole canvas and far beyond each edge.
  c.Line(UnitX(-50), UnitY(-50), UnitX(60), UnitY(60), kRed);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(c.ColourAt(i, i), kRed) << i;
  EXPECT_EQ(CountNonWhite(c), 10);
  c.Cls();
  // Shapes beyond each side leave nothing, not even on the opposite edge.
  for (auto [x, y] : {std::pair{-3, 5}, {12, 5}, {5, -3}, {5, 12}, {-1, -1}, {10, 10}}) {
    c.PSet(UnitX(x), UnitY(y), kRed);
    c.Line(UnitX(x), UnitY(y), UnitX(x + (x < 0 ? -5 : 5)), UnitY(y), kRed);
  }
  c.Circle(UnitX(-20), UnitY(5), 1, kRed);
  EXPECT_EQ(CountNonWhite(c), 0);
  // A circle straddling the corner keeps only its part on the canvas.
  c.Circle(UnitX(0), UnitY(0), 1, kRed);
  EXPECT_EQ(c.ColourAt(8, 0), kRed);
  EXPECT_EQ(c.ColourAt(0, 8), kRed);
  EXPECT_EQ(CountNonWhite(c), 48 / 4 + 1);
  // Lines to points far off the canvas still draw their visible part.
  c.Cls();
  c.Line(UnitX(0), UnitY(5), 1e7f, UnitY(5), kBlue);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(c.ColourAt(i, 5), kBlue);
  c.Line(-3e38f, -3e38f, -2e38f, -2e38f, kBlue);
  EXPECT_EQ(CountNonWhite(c), 10);
}

TEST(Canvas, DrawingAgainInWhiteRestoresWhite) {
  Canvas c(120, 100);
  // The same calls, in their colours or all in white.
  const auto draw = [&](bool erase) {
    const auto in = [erase](Colour colour) { return erase ? kWhite : colour; };
    c.Line(UnitX(5), UnitY(7), UnitX(97), UnitY(61), in(kRed));
    c.Circle(UnitX(60), UnitY(50), 1, in(kBlue));
    c.Circle(UnitX(30), UnitY(80), 3.3f, in(kBlue));
    c.Line(UnitX(60), UnitY(50), UnitX(60), UnitY(50), in(kGreen));
    c.PSet(UnitX(3), UnitY(90), in(kRed));
  };
  draw(false);
  EXPECT_GT(CountNonWhite(c), 0);
  draw(true);
  EXPECT_EQ(CountNonWhite(c), 0);
}

TEST(Canvas, InvalidCallsAreDrawingFaults) {
  Canvas c(10, 10);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  auto expect_fault = [](auto&& draw, const char* what) {
    try {
      draw();
      ADD_FAILURE() << what << " passed";
    } catch (const Fault& f) {
      EXPECT_EQ(f.kind(), Fault::Kind::kDrawing) << what;
    }
  };
  expect_fault([&] { c.PSet(nan, 0, kRed); }, "NaN point");
  expect_fault([&] { c.Line(0, 0, inf, 0, kRed); }, "infinite line");
  expect_fault([&] { c.Circle(0, nan, 1, kRed); }, "NaN centre");
  expect_fault([&] { c.Circle(-60, -30, -1, kRed); }, "negative radius");
  expect_fault([&] { c.Circle(-60, -30, 1e9f, kRed); }, "huge radius");
  expect_fault([&] { c.PSet(-60, -30, 0x1000000); }, "colour beyond 24 bits");
  EXPECT_EQ(CountNonWhite(c), 0);
}

TEST(Canvas, KeepsTrackOfTheTilesWherePixelsChanged) {
  Canvas c(200, 100);
  EXPECT_TRUE(c.changed().empty());
  c.PSet(UnitX(3), UnitY(4), kRed);
  c.PSet(UnitX(150), UnitY(90), kRed);
  c.Line(UnitX(5), UnitY(5), UnitX(7), UnitY(6), kRed);
  long area = 0;
  for (const PixelRect& r : c.changed().Rects()) area += r.area();
  for (auto [x, y] : {std::pair{3, 4}, {150, 90}, {5, 5}, {7, 6}, {6, 5}}) {
    bool covered = false;
    for (const PixelRect& r : c.changed().Rects()) {
      covered |= x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
    }
    EXPECT_TRUE(covered) << x << "," << y;
  }
  // two tiles, not one box spanning the canvas
  EXPECT_EQ(area, 2 * ChangedTiles::kPresentTile * ChangedTiles::kPresentTile);
  // A change after the tiles were listed is listed too.
  c.PSet(UnitX(80), UnitY(40), kRed);
  ASSERT_EQ(c.changed().tiles().size(), 3u);
  EXPECT_EQ(c.changed().tiles()[1], 40 / ChangedTiles::kPresentTile * c.changed().columns() +
                                        80 / ChangedTiles::kPresentTile);
  c.ClearChanged();
  EXPECT_TRUE(c.changed().tiles().empty());
  // Off the canvas, white on white, or a colour on itself: nothing changed.
  c.PSet(-100, -100, kRed);
  c.Line(UnitX(20), UnitY(20), UnitX(190), UnitY(80), kWhite);
  c.Circle(UnitX(100), UnitY(50), 1, kWhite);
  c.PSet(UnitX(3), UnitY(4), kRed);
  EXPECT_TRUE(c.changed().empty());
  c.Cls();
  ASSERT_EQ(c.changed().Rects().size(), 1u);
  const PixelRect all = c.changed().Rects().front();
  EXPECT_EQ(all.area(), 200 * 100);
}

// The pixels listed are those that differ from the last frame: a change
// undone is none, after Cls they are those that differ from white, a pixel
// marked is listed whatever it holds, and past the list's end the canvas
// says it lost count until the changes are cleared.
TEST(Canvas, ListsThePixelsThatDifferSinceTheChangesWereCleared) {
  Canvas c(200, 100);
  std::vector<std::uint32_t> listed;
  const auto at = [&](int x, int y) { return std::uint32_t(y * c.width() + x); };
  const auto listed_set = [&] {
    EXPECT_TRUE(c.ListChangedPixels(listed));
    return std::set<std::uint32_t>(listed.begin(), listed.end());
  };
  c.PSet(UnitX(3), UnitY(4), kRed);
  c.Line(UnitX(10), UnitY(10), UnitX(12), UnitY(10), kBlue);
  c.Line(UnitX(10), UnitY(10), UnitX(12), UnitY(10), kWhite);  // undone
  c.PSet(UnitX(3), UnitY(4), kGreen);                          // changed twice
  EXPECT_EQ(listed_set(), std::set<std::uint32_t>{at(3, 4)});
  c.ClearChanged();
  c.PSet(UnitX(3), UnitY(4), kGreen);  // on itself
  c.MarkChanged(UnitX(50), UnitY(50));
  EXPECT_EQ(listed_set(), std::set<std::uint32_t>{at(50, 50)});
  c.ClearChanged();
  c.Cls();
  EXPECT_TRUE(c.changed_pixels().cleared());
  EXPECT_EQ(listed_set(), std::set<std::uint32_t>{});  // the green pixel went with the rest
  c.PSet(UnitX(3), UnitY(4), kGreen);
  c.PSet(UnitX(5), UnitY(4), kRed);
  c.PSet(UnitX(5), UnitY(4), kWhite);
  EXPECT_EQ(listed_set(), std::set<std::uint32_t>{at(3, 4)});
  c.ClearChanged();
  EXPECT_FALSE(c.changed_pixels().cleared());
  // More changes than the list holds: lines over the whole canvas, in turn.
  Canvas big(1000, 700);
  for (std::size_t n = 0; n * 700 <= ChangedPixels::kMost; ++n) {
    big.Line(UnitX(int(n % 1000)), UnitY(0), UnitX(int(n % 1000)), UnitY(699),
             n % 2 != 0 ? kRed : kBlue);
  }
  EXPECT_FALSE(big.ListChangedPixels(listed));
  EXPECT_TRUE(listed.empty());
  big.ClearChanged();
  big.PSet(UnitX(1), UnitY(1), kBlack);
  EXPECT_TRUE(big.ListChangedPixels(listed));
  EXPECT_EQ(listed.size(), 1u);
}

// A pixel's row and column from its offset, by multiplication, for every
// pixel of canvases as wide as the program's at 96 to 288 dpi and of odd
// widths.
TEST(Canvas, OffsetsGiveTheirPixels) {
  for (const auto& [width, height] :
       {std::pair{1000, 700}, {2000, 1400}, {3000, 2100}, {7, 9}, {1, 5}, {1003, 707}}) {
    const OffsetToPixel split(width);
    for (std::uint32_t y = 0; y < std::uint32_t(height); ++y) {
      for (std::uint32_t x = 0; x < std::uint32_t(width); ++x) {
        const std::uint32_t at = y * std::uint32_t(width) + x;
        ASSERT_EQ(split.Row(at), y) << width << " wide, offset " << at;
        ASSERT_EQ(split.Column(at, y), x) << width << " wide, offset " << at;
      }
    }
  }
}

// White that ends less than half a pixel short of something drawn still
// reaches its pixel, from whichever side of it the blank part of the canvas
// lies, however well the canvas knows that part to be blank.
TEST(Canvas, WhiteEndingJustShortOfInkStillReachesIt) {
  struct Case {
    int ink_x, ink_y;     // next to the blank part, on a block's edge
    int from_x, from_y;   // a point in the blank part
    double end_x, end_y;  // where the erase ends: rounds to the ink
  } cases[] = {
      {128, 100, 30, 100, 127.55, 100},  // blank to the left of the ink
      {127, 100, 220, 100, 127.45, 100},
      {100, 128, 100, 30, 100, 127.55},  // blank above it
      {100, 127, 100, 220, 100, 127.45},
  };
  for (const Case& k : cases) {
    Canvas c(256, 256);
    c.PSet(UnitX(k.ink_x), UnitY(k.ink_y), kBlack);
    // Erases in the blank part, as the animation's are, before the one that reaches.
    for (int n = 0; n < 3; ++n)
      c.Line(UnitX(k.from_x), UnitY(k.from_y), UnitX(k.from_x + n), UnitY(k.from_y + n), kWhite);
    const float x = float(k.end_x / k96.per_unit_x() - 60),
                y = float(k.end_y / k96.per_unit_y() - 30);
    ASSERT_EQ(k96.ToPixel(x, y).x, k.ink_x);
    ASSERT_EQ(k96.ToPixel(x, y).y, k.ink_y);
    c.Line(UnitX(k.from_x), UnitY(k.from_y), x, y, kWhite);
    EXPECT_EQ(c.ColourAt(k.ink_x, k.ink_y), kWhite) << k.ink_x << "," << k.ink_y;
  }
}

// White drawn again exactly where it was drawn last finds its pixels white,
// unless something was drawn over them since: then it wipes that, whichever
// way it came.
TEST(Canvas, WhiteDrawnAgainWipesWhatWasDrawnOverItSince) {
  struct Erase {
    const char* what;
    void (*draw)(Canvas&, Colour);
    void (*walk)(const std::function<void(int, int)>&);
    int on_x, on_y;  // a pixel of it
  } erases[] = {
      {"a line",
       [](Canvas& c, Colour colour) {
         c.Line(UnitX(20), UnitY(30), UnitX(180), UnitY(110), colour);
       },
       [](const std::function<void(int, int)>& plot) { ForEachLinePixel(20, 30, 180, 110, plot); },
       100, 70},
      {"a circle", [](Canvas& c, Colour colour) { c.Circle(UnitX(100), UnitY(70), 1, colour); },
       [](const std::function<void(int, int)>& plot) {
         ForEachCirclePixel(100, 70, k96.per_unit_x(), plot);
       },
       100, 62},
  };
  struct Ink {
    const char* what;
    // Draws over pixel (x, y) and walks what it drew.
    void (*draw)(Canvas&, int x, int y, const std::function<void(int, int, Colour)>& keep);
  } inks[] = {
      {"a point",
       [](Canvas& c, int x, int y, const std::function<void(int, int, Colour)>& keep) {
         c.PSet(UnitX(x), UnitY(y), kRed);
         keep(x, y, kRed);
       }},
      {"a point, then another over it",
       [](Canvas& c, int x, int y, const std::function<void(int, int, Colour)>& keep) {
         c.PSet(UnitX(x), UnitY(y), kBlack);
         c.PSet(UnitX(x), UnitY(y), kRed);
         keep(x, y, kRed);
       }},
      {"a line across it",
       [](Canvas& c, int x, int y, const std::function<void(int, int, Colour)>& keep) {
         c.Line(UnitX(x - 5), UnitY(y + 5), UnitX(x + 5), UnitY(y - 5), kGreen);
         ForEachLinePixel(x - 5, y + 5, x + 5, y - 5,
                          [&](int px, int py) { keep(px, py, kGreen); });
       }},
      {"a circle through it",
       [](Canvas& c, int x, int y, const std::function<void(int, int, Colour)>& keep) {
         c.Circle(UnitX(x), UnitY(y - 8), 1, kBlue);
         ForEachCirclePixel(x, y - 8, k96.per_unit_x(),
                            [&](int px, int py) { keep(px, py, kBlue); });
       }},
  };
  constexpr int kW = 200, kH = 150;
  for (const Erase& e : erases) {
    for (const Ink& ink : inks) {
      Canvas c(kW, kH);
      std::vector<Colour> model(std::size_t(kW) * kH, kWhite);
      const auto keep = [&](int x, int y, Colour colour) {
        if (x >= 0 && y >= 0 && x < kW && y < kH) model[std::size_t(y) * kW + x] = colour;
      };
      const auto erase = [&] {
        e.draw(c, kWhite);
        e.walk([&](int x, int y) { keep(x, y, kWhite); });
      };
      // Something to wipe, so that the first erase is not blank throughout.
      e.draw(c, kBlack);
      e.walk([&](int x, int y) { keep(x, y, kBlack); });
      erase();
      ink.draw(c, e.on_x, e.on_y, keep);
      erase();
      for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
          ASSERT_EQ(c.ColourAt(x, y), model[std::size_t(y) * kW + x])
              << e.what << " over " << ink.what << ", pixel " << x << "," << y;
        }
      }
    }
  }
}

// The canvas against a plain model that walks every pixel of every shape:
// random shapes in random colours, white most of all, on a canvas whose
// edges they straddle. After every call the pixels agree, every pixel that
// changed lies in a tile the canvas reports as changed, and the canvas lists
// exactly the pixels that changed. Some lines come again from a few drawn
// before, in colour and in white, as the animation's erases do. On the small
// canvas nearly every tile holds something; on the large ones, with white
// far more often, most of it stays empty, long erases pass over whole empty
// blocks to meet what there is, and white falls in the zones the canvas
// knows to be white just as colour lands in them. Points anywhere between
// pixel centres try the zones' edges.
TEST(Canvas, WhiteOverAnythingLeavesThePixelsOfTheReferenceWalks) {
  struct Case {
    int width, height, calls;
    int white_in_ten;  // how often a shape is white
    bool between;      // points anywhere, not only at pixel centres
  } cases[] = {{120, 90, 3000, 6, false}, {420, 300, 600, 9, false}, {420, 300, 1500, 9, true}};
  for (const Case& k : cases) {
    const int kW = k.width, kH = k.height;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coord(-30, kW + 20);
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_real_distribution<float> radius(0, 4);
    std::uniform_real_distribution<float> offset(-0.5f, 0.5f);
    const Colour colours[] = {kRed, kBlue, kGreen, kBlack};
    // A point near pixel (px, py), and the pixel it lands on.
    const auto point = [&](int px, int py) {
      const float x = k.between ? UnitX(px) + offset(rng) / float(k96.per_unit_x()) : UnitX(px);
      const float y = k.between ? UnitY(py) + offset(rng) / float(k96.per_unit_y()) : UnitY(py);
      const PixelPoint p = k96.ToPixel(x, y);
      return std::tuple{x, y, int(p.x), int(p.y)};
    };
    Canvas c(kW, kH);
    std::vector<Colour> model(std::size_t(kW) * kH, kWhite);
    // Lines drawn before, by their ends, to draw again.
    std::vector<std::tuple<float, float, float, float, int, int, int, int>> again;
    std::vector<std::uint32_t> listed;
    for (int n = 0; n < k.calls; ++n) {
      const std::vector<Colour> before = model;
      c.ClearChanged();
      const Colour colour = pick(rng) < k.white_in_ten ? kWhite : colours[pick(rng) % 4];
      const auto keep = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < kW && y < kH) model[std::size_t(y) * kW + x] = colour;
      };
      const int px0 = coord(rng), py0 = coord(rng), px1 = coord(rng), py1 = coord(rng);
      auto [ux0, uy0, x0, y0] = point(px0, py0);
      auto [ux1, uy1, x1, y1] = point(px1, py1);
      const int shape = pick(rng);
      if (shape < 3 && !again.empty()) {
        std::tie(ux0, uy0, ux1, uy1, x0, y0, x1, y1) = again[std::size_t(pick(rng)) % again.size()];
      } else if (shape < 6) {
        if (again.size() == 6) again.erase(again.begin());
        again.emplace_back(ux0, uy0, ux1, uy1, x0, y0, x1, y1);
      }
      switch (shape < 6 ? 0 : shape % 3) {
        case 0:
          c.Line(ux0, uy0, ux1, uy1, colour);
          ForEachLinePixel(x0, y0, x1, y1, keep);
          break;
        case 1: {
          const float r = pick(rng) < 5 ? 1.0f : radius(rng);
          c.Circle(ux0, uy0, r, colour);
          ForEachCirclePixel(x0, y0, r * k96.per_unit_x(), keep);
          break;
        }
        default: {
          const auto [ux, uy, px, py] = point(x0 / 2 + 20, y0 / 2 + 20);
          c.PSet(ux, uy, colour);
          keep(px, py);
          break;
        }
      }
      const std::vector<PixelRect> rects = c.changed().Rects();
      ASSERT_TRUE(c.ListChangedPixels(listed));
      std::set<std::uint32_t> changed(listed.begin(), listed.end());
      ASSERT_EQ(changed.size(), listed.size()) << "a pixel listed twice";
      for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
          const std::size_t i = std::size_t(y) * kW + x;
          ASSERT_EQ(c.ColourAt(x, y), model[i])
              << kW << "x" << kH << " call " << n << " pixel " << x << "," << y;
          ASSERT_EQ(changed.count(std::uint32_t(i)), model[i] != before[i] ? 1u : 0u)
              << kW << "x" << kH << " call " << n << " pixel " << x << "," << y;
          if (model[i] == before[i]) continue;
          bool covered = false;
          for (const PixelRect& r : rects) {
            covered |= x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
          }
          ASSERT_TRUE(covered) << kW << "x" << kH << " call " << n << " pixel " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace cvvd
