// Costs of the animation's parts. Run under an X server for the presenting
// figures (bench/run.sh starts Xvfb); the rest need no window.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/canvas.h"
#include "app/main_window.h"
#include "app/sdl_window.h"
#include "sim/animation.h"
#include "sim/link_solver.h"
#include "tests/sim/recorder.h"

namespace cvvd {
namespace {

using testing::NullSurface;
constexpr double kPi = 3.141592653589793;

// Steps of the endless animation on a surface, revolution after revolution.
template <class S>
void Steps(benchmark::State& state) {
  WindowNumbers w;
  w.pi = kPi;
  LiftTable lift;
  S surface;
  BuildReferenceCurve(lift, kPi, surface);
  Animation animation(w, lift, surface, kLinkage);
  animation.BeginRevolution();
  for (auto _ : state) {
    if (animation.state().ang > animation.LoopEnd()) animation.BeginRevolution();
    animation.Step();
    animation.Advance();
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_StepOnCanvas(benchmark::State& state) {
  Steps<Canvas>(state);
}
void BM_StepMathOnly(benchmark::State& state) {
  Steps<NullSurface>(state);
}
BENCHMARK(BM_StepOnCanvas);
BENCHMARK(BM_StepMathOnly);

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
  LiftTable lift;
  Canvas canvas;
  BuildReferenceCurve(lift, kPi, canvas);
  for (auto _ : state) RedrawReferenceCurve(lift, canvas);
}
BENCHMARK(BM_RedrawReferenceCurve)->Unit(benchmark::kMicrosecond);

// Presenting needs a real window, opened once for both benchmarks; they are
// skipped without a display.
SdlWindow* OpenWindow(benchmark::State& state) {
  static std::unique_ptr<SdlWindow> window;
  static std::string failure;
  if (!window && failure.empty()) {
    try {
      window = std::make_unique<SdlWindow>("cvvd benchmark");
    } catch (const NoWindow& e) {
      failure = e.what();
    }
  }
  if (!window) state.SkipWithError(failure.c_str());
  return window.get();
}

void BM_PresentWholeCanvas(benchmark::State& state) {
  SdlWindow* window = OpenWindow(state);
  if (!window) return;
  for (auto _ : state) {
    window->RepaintAll();
    window->Present();
  }
}
BENCHMARK(BM_PresentWholeCanvas)->Unit(benchmark::kMicrosecond);

// One frame's worth of steps (1/60 s at the pace), then what they changed.
void BM_PresentChangedPart(benchmark::State& state) {
  SdlWindow* window = OpenWindow(state);
  if (!window) return;
  WindowNumbers w;
  w.pi = kPi;
  LiftTable lift;
  Canvas& canvas = window->canvas();
  BuildReferenceCurve(lift, kPi, canvas);
  Animation animation(w, lift, canvas, kLinkage);
  animation.BeginRevolution();
  window->Present();
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 175; ++i) {
      if (animation.state().ang > animation.LoopEnd()) animation.BeginRevolution();
      animation.Step();
      animation.Advance();
    }
    state.ResumeTiming();
    window->Present();
  }
}
BENCHMARK(BM_PresentChangedPart)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cvvd

BENCHMARK_MAIN();
