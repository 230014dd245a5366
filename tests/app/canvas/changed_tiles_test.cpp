// Which tiles changed since the last frame, as runs to copy and rectangles
// to show.
#include "canvas/changed_tiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace cvvd {
namespace {

// Marked tiles at random on canvases whose sides are no multiple of a tile:
// the runs are exactly the marked tiles (each once, clipped to the canvas),
// and the rectangles cover them all, inside the canvas, no more of them
// than there are runs.
TEST(ChangedTiles, RunsAreTheMarkedTilesAndTheRectanglesCoverThem) {
  constexpr int kTile = ChangedTiles::kPresentTile;
  struct Case {
    int width, height, marks;
  } cases[] = {{203, 97, 40}, {203, 97, 400}, {1003, 707, 300}, {2000, 1400, 2000}};
  std::mt19937 rng(5);
  for (const Case& k : cases) {
    ChangedTiles changed(k.width, k.height);
    std::set<std::pair<int, int>> marked;  // tile column, row
    for (int n = 0; n < k.marks; ++n) {
      const int px = std::uniform_int_distribution<int>(0, k.width - 1)(rng);
      const int py = std::uniform_int_distribution<int>(0, k.height - 1)(rng);
      changed.Mark(px, py);
      marked.insert({px / kTile, py / kTile});
    }
    const PixelRect bounds{0, 0, k.width, k.height};
    std::set<std::pair<int, int>> in_runs;
    for (const PixelRect& run : changed.Runs()) {
      EXPECT_TRUE(bounds.Contains(run)) << k.width << "x" << k.height;
      EXPECT_EQ(run.y0 % kTile, 0);
      for (int x = run.x0; x < run.x1; x += kTile) {
        EXPECT_TRUE(in_runs.insert({x / kTile, run.y0 / kTile}).second) << "a tile run twice";
      }
      EXPECT_EQ(run.height(), std::min(kTile, k.height - run.y0));
    }
    EXPECT_EQ(in_runs, marked) << k.width << "x" << k.height << ", " << k.marks << " marks";
    const std::vector<PixelRect> rects = changed.Rects();
    EXPECT_LE(rects.size(), changed.Runs().size());
    for (const auto& [tx, ty] : marked) {
      const PixelRect tile =
          Intersect({tx * kTile, ty * kTile, (tx + 1) * kTile, (ty + 1) * kTile}, bounds);
      bool covered = false;
      for (const PixelRect& r : rects) covered |= r.Contains(tile);
      EXPECT_TRUE(covered) << "tile " << tx << "," << ty;
    }
    for (const PixelRect& r : rects) EXPECT_TRUE(bounds.Contains(r));
  }
}

}  // namespace
}  // namespace cvvd
