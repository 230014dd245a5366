// Deferred drawing is a saving, not a change: at every moment the picture is
// shown it holds exactly the pixels that drawing every step in full would
// have left, whatever the frames are like.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "app/canvas.h"
#include "sim/animation.h"
#include "support/mechanism.h"

namespace cvvd {
namespace {

// Pixels that differ between two canvases, looking only where either
// changed since they were last compared (and found the same).
long Differences(Canvas& a, Canvas& b) {
  long differ = 0;
  constexpr int kTile = ChangedTiles::kPresentTile;
  for (Canvas* changed : {&a, &b}) {
    const int columns = changed->changed().columns();
    for (const int tile : std::vector<int>(changed->changed().tiles())) {
      const int x0 = tile % columns * kTile, y0 = tile / columns * kTile;
      const int width = std::min(kTile, a.width() - x0);
      for (int y = y0; y < std::min(y0 + kTile, a.height()); ++y) {
        const std::uint32_t* pa = a.Row(y) + x0;
        const std::uint32_t* pb = b.Row(y) + x0;
        if (std::memcmp(pa, pb, sizeof(std::uint32_t) * std::size_t(width)) == 0) continue;
        for (int x = 0; x < width; ++x) differ += pa[x] != pb[x];
      }
    }
  }
  a.ClearChanged();
  b.ClearChanged();
  return differ;
}

void EnterOn(Canvas& canvas, const LiftTable& lift) {
  canvas.Cls();
  RedrawReferenceCurve(lift, canvas);
}

TEST(DeferredDrawing, ShowsWhatDrawingEveryStepShowsAtEveryPresent) {
  constexpr int kRevolutions = 17;
  struct Schedule {
    const char* what;
    // Steps until the next present, drawn afresh after each present.
    std::function<int(std::mt19937&)> burst;
    int enter_every = 0;  // presents between two Enters; 0: never
  } schedules[] = {
      {"the normal frames, 175 steps each", [](std::mt19937&) { return 175; }},
      {"random bursts of 1 to 400 steps",
       [](std::mt19937& rng) { return std::uniform_int_distribution<int>(1, 400)(rng); }},
      {"random bursts with Enter now and then",
       [](std::mt19937& rng) { return std::uniform_int_distribution<int>(1, 400)(rng); }, 7},
      {"a present after every step", [](std::mt19937&) { return 1; }},
  };
  for (const Schedule& schedule : schedules) {
    std::mt19937 rng(2024);
    Canvas shown, reference;
    testing::Mechanism m(shown);
    m.animation.set_deferred(true);
    RedrawReferenceCurve(m.lift, reference);
    int left = schedule.burst(rng);
    long presents = 0, differing = 0, worst = 0;
    for (int rev = 0; rev < kRevolutions; ++rev) {
      RunRevolution(m.animation, [&] {
        m.animation.DrawStepOn(reference);  // the same step, drawn in full
        if (--left > 0) return;
        left = schedule.burst(rng);
        m.animation.DrawInFull();  // as the window does before it shows the picture
        const long differ = Differences(shown, reference);
        ++presents;
        differing += differ != 0;
        worst = std::max(worst, differ);
        if (schedule.enter_every != 0 && presents % schedule.enter_every == 0) {
          EnterOn(shown, m.lift);
          EnterOn(reference, m.lift);
        }
      });
    }
    EXPECT_EQ(differing, 0) << schedule.what << ": " << differing << " of " << presents
                            << " presents differ, by up to " << worst << " pixels";
    EXPECT_GT(presents, 17 * 10472 / 400) << schedule.what;
  }
}

}  // namespace
}  // namespace cvvd
