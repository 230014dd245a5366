// Costs of the animation's parts. Run under an X server for the presenting
// figures (scripts/dev.sh bench gives them a private Xvfb); the rest need no
// window.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "ends/window_errors.h"
#include "run/display.h"
#include "sdl/platform.h"
#include "sdl/sdl_window.h"
#include "sim/animation.h"
#include "sim/link_solver.h"
#include "support/mechanism.h"
#include "support/recorder.h"

namespace cvvd {
namespace {

using testing::kPi;
using testing::Mechanism;

constexpr double kStepsPerRevolution = 10472;

// Whole revolutions of the endless animation on a surface, reported per step.
template <class S>
void Steps(benchmark::State& state) {
  S surface;
  Mechanism m(surface);
  for (auto _ : state) RunRevolution(m.animation, [] {});
  state.SetItemsProcessed(state.iterations() * std::int64_t(kStepsPerRevolution));
  state.counters["per_step"] =
      benchmark::Counter(kStepsPerRevolution, benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}
void BM_StepOnCanvas(benchmark::State& state) {
  Steps<Canvas>(state);
}
void BM_StepMathOnly(benchmark::State& state) {
  Steps<testing::NullSurface>(state);
}
BENCHMARK(BM_StepOnCanvas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepMathOnly)->Unit(benchmark::kMillisecond);

// Steps as the program runs them: deferred, with the linkage drawn in full
// and the changed pixels listed for showing once every 175 steps (a frame),
// at 96 and 192 dpi; and, beside them, the changed tiles' rectangles. Cold
// (second argument 1): between frames 8 MB are written elsewhere, as the
// sleep between frames lets other work fill the caches, and that is not
// timed.
void BM_StepDeferredInFrames(benchmark::State& state) {
  Canvas canvas{PixelMapping(double(state.range(0)))};
  Mechanism m(canvas);
  m.animation.set_deferred(true);
  const bool cold = state.range(1) != 0;
  std::vector<std::uint64_t> elsewhere(cold ? (8 << 20) / 8 : 0);
  int steps = 0;
  std::size_t rects = 0, pixels = 0;
  long area = 0;
  std::vector<std::uint32_t> listed;
  std::chrono::steady_clock::duration listing{}, running{};
  for (auto _ : state) {
    auto started = std::chrono::steady_clock::now();
    RunRevolution(m.animation, [&] {
      if (++steps % 175 != 0) return;
      m.animation.DrawInFull();
      const auto listed_from = std::chrono::steady_clock::now();
      canvas.ListChangedPixels(listed);
      const auto now = std::chrono::steady_clock::now();
      listing += now - listed_from;
      pixels += listed.size();
      running += now - started;
      for (const PixelRect& r : canvas.changed().Rects()) area += r.area(), ++rects;
      canvas.ClearChanged();
      for (std::size_t i = 0; i < elsewhere.size(); i += 8) elsewhere[i] += i;
      started = std::chrono::steady_clock::now();
    });
    running += std::chrono::steady_clock::now() - started;
    state.SetIterationTime(std::chrono::duration<double>(running).count());
    running = {};
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(kStepsPerRevolution));
  state.counters["per_step"] =
      benchmark::Counter(kStepsPerRevolution, benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
  const double frames = double(steps) / 175;
  state.counters["changed_pixels_per_frame"] = double(pixels) / frames;
  state.counters["rects_per_frame"] = double(rects) / frames;
  state.counters["rect_pixels_per_frame"] = double(area) / frames;
  state.counters["listing_us_per_frame"] =
      std::chrono::duration<double, std::micro>(listing).count() / frames;
}
BENCHMARK(BM_StepDeferredInFrames)
    ->ArgsProduct({{96, 192}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_LinkSolver(benchmark::State& state) {
  WindowNumbers w;
  w.pi = kPi;
  double bx = 24;
  for (auto _ : state) {
    LinkSolver(w, 7, 0, bx, 0.5, 24, 24);
    benchmark::DoNotOptimize(w.x);
    bx = bx > 30 ? 17 : bx + 0.001;
  }
}
BENCHMARK(BM_LinkSolver);

void BM_BuildReferenceCurve(benchmark::State& state) {
  LiftTable lift;
  Canvas canvas;
  for (auto _ : state) BuildReferenceCurve(lift, kPi, canvas);
}
BENCHMARK(BM_BuildReferenceCurve)->Unit(benchmark::kMicrosecond);

void BM_RedrawReferenceCurve(benchmark::State& state) {
  Canvas canvas;
  const Mechanism m(canvas);
  for (auto _ : state) RedrawReferenceCurve(m.lift, canvas);
}
BENCHMARK(BM_RedrawReferenceCurve)->Unit(benchmark::kMicrosecond);

// Presenting needs a real window, opened once for both benchmarks; they are
// skipped without a display. The canvas keeps its pixels where the window's
// presenter asks, as the program's does.
struct Screen {
  DisplayConnection display{ThisPlatform()};
  SdlWindow window{"cvvd benchmark", ThisPlatform()};
  Canvas canvas{window.mapping(), window.canvas_storage()};
};
Screen* OpenWindow(benchmark::State& state) {
  static std::unique_ptr<Screen> screen;
  static std::string failure;
  if (!screen && failure.empty()) {
    try {
      screen = std::make_unique<Screen>();
    } catch (const NoWindow& e) {
      failure = e.what();
    }
  }
  if (!screen) state.SkipWithError(failure.c_str());
  return screen.get();
}

void BM_PresentWholeCanvas(benchmark::State& state) {
  Screen* screen = OpenWindow(state);
  if (!screen) return;
  for (auto _ : state) screen->window.presenter().Present(screen->canvas, true);
}
BENCHMARK(BM_PresentWholeCanvas)->Unit(benchmark::kMicrosecond);

// One frame's worth of steps (1/60 s at the pace), deferred as the program
// runs them, then what they changed: a revolution at a time, with only the
// presents timed.
void BM_PresentChangedPart(benchmark::State& state) {
  Screen* screen = OpenWindow(state);
  if (!screen) return;
  Mechanism m(screen->canvas);
  m.animation.set_deferred(true);
  screen->window.presenter().Present(screen->canvas, true);
  constexpr int kStepsPerFrame = 175;
  std::int64_t presents = 0;
  for (auto _ : state) {
    std::chrono::steady_clock::duration presenting{};
    int steps = 0;
    RunRevolution(m.animation, [&] {
      if (++steps % kStepsPerFrame != 0) return;
      m.animation.DrawInFull();
      const auto started = std::chrono::steady_clock::now();
      screen->window.presenter().Present(screen->canvas, false);
      presenting += std::chrono::steady_clock::now() - started;
      ++presents;
    });
    state.SetIterationTime(std::chrono::duration<double>(presenting).count());
  }
  state.counters["per_present"] = benchmark::Counter(
      double(presents), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PresentChangedPart)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cvvd

BENCHMARK_MAIN();
