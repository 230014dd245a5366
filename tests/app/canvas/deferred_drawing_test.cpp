// Deferred drawing is a saving, not a change: at every moment the picture is
// shown it holds exactly the pixels that drawing every step in full would
// have left, whatever the frames are like. And what a window shows, its
// copy of the canvas updated only where the changed runs say, or only at
// the changed pixels the canvas lists, is that picture too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "canvas/canvas.h"
#include "sim/animation.h"
#include "support/mechanism.h"

namespace cvvd {
namespace {

// Pixels that differ between two canvases, looking only where either
// changed since they were last compared (and found the same).
long Differences(Canvas& a, Canvas& b) {
  long differ = 0;
  for (Canvas* changed : {&a, &b}) {
    for (const PixelRect& run : changed->changed().Runs()) {
      for (int y = run.y0; y < run.y1; ++y) {
        const std::uint32_t* pa = a.Row(y) + run.x0;
        const std::uint32_t* pb = b.Row(y) + run.x0;
        if (std::memcmp(pa, pb, sizeof(std::uint32_t) * std::size_t(run.width())) == 0) continue;
        for (int x = 0; x < run.width(); ++x) differ += pa[x] != pb[x];
      }
    }
  }
  return differ;
}

// A window's picture: the canvas's pixels, copied where its changed runs
// say, as the presenters copy them.
struct Screen {
  explicit Screen(const Canvas& canvas)
      : width(canvas.width()), pixels(std::size_t(width) * canvas.height()) {
    for (int y = 0; y < canvas.height(); ++y) {
      std::memcpy(&pixels[std::size_t(y) * width], canvas.Row(y), sizeof(std::uint32_t) * width);
    }
  }
  // Where the canvas lists the pixels that changed, only those are copied,
  // on white where the canvas was cleared.
  void ShowPixels(Canvas& canvas) {
    if (!canvas.ListChangedPixels(listed)) return Show(canvas);
    if (canvas.changed_pixels().cleared()) std::fill(pixels.begin(), pixels.end(), 0x00FFFFFFu);
    for (const std::uint32_t at : listed) pixels[at] = canvas.Row(0)[at];
  }
  void Show(Canvas& canvas) {
    for (const PixelRect& run : canvas.changed().Runs()) {
      for (int y = run.y0; y < run.y1; ++y) {
        std::memcpy(&pixels[std::size_t(y) * width + run.x0], canvas.Row(y) + run.x0,
                    sizeof(std::uint32_t) * std::size_t(run.width()));
      }
    }
  }
  // Pixels that differ from a canvas, anywhere.
  long Differences(const Canvas& canvas) const {
    long differ = 0;
    for (int y = 0; y < canvas.height(); ++y) {
      const std::uint32_t* p = &pixels[std::size_t(y) * width];
      if (std::memcmp(p, canvas.Row(y), sizeof(std::uint32_t) * width) == 0) continue;
      for (int x = 0; x < width; ++x) differ += p[x] != canvas.Row(y)[x];
    }
    return differ;
  }
  int width;
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint32_t> listed;
};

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
    Screen screen(shown), by_pixels(shown);
    int left = schedule.burst(rng);
    long presents = 0, differing = 0, worst = 0, screen_differs = 0, by_pixels_differs = 0;
    for (int rev = 0; rev < kRevolutions; ++rev) {
      RunRevolution(m.animation, [&] {
        m.animation.DrawStepOn(reference);  // the same step, drawn in full
        if (--left > 0) return;
        left = schedule.burst(rng);
        m.animation.DrawInFull();  // as the window does before it shows the picture
        const long differ = Differences(shown, reference);
        screen.Show(shown);
        by_pixels.ShowPixels(shown);
        // The whole picture now and then: a change left out of the runs or
        // of the list would show there.
        if (presents % 64 == 0) {
          screen_differs += screen.Differences(reference) != 0;
          by_pixels_differs += by_pixels.Differences(reference) != 0;
        }
        shown.ClearChanged();
        reference.ClearChanged();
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
    EXPECT_EQ(screen_differs, 0) << schedule.what << ": the window's picture differs";
    EXPECT_EQ(by_pixels_differs, 0) << schedule.what << ": the picture from the pixels differs";
    EXPECT_GT(presents, 17 * 10472 / 400) << schedule.what;
  }
}

}  // namespace
}  // namespace cvvd
