// The control pivot alone for 100 million revolutions, then the animation on
// the real canvas for 2000 revolutions (about 21 million steps), without a
// window, checking after every step that nothing drifted.
//   cvvd_long_run [revolutions]
// Prints its progress and the figures; exits 1 at the first thing that fails.
#include "support/long_run.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "canvas/canvas.h"
#include "support/mechanism.h"
#include "support/recorder.h"

int main(int argc, char** argv) {
  const int revolutions = argc > 1 ? std::atoi(argv[1]) : 2000;
  if (revolutions <= 0) {
    std::fprintf(stderr, "usage: cvvd_long_run [revolutions]\n");
    return 2;
  }
  {
    // The control pivot alone, far longer than any run is stepped here.
    constexpr std::int64_t kPivotRevolutions = 100000000;
    cvvd::testing::NullSurface none;
    cvvd::testing::Mechanism pivot(none);
    const double drift = cvvd::testing::PivotDrift(pivot.animation, kPivotRevolutions);
    std::printf("control pivot over %" PRId64
                " revolutions (%.1f years at one a second): drift after 16k revolutions %.3g\n",
                kPivotRevolutions, double(kPivotRevolutions) / (365.25 * 86400), drift);
    if (drift != 0) {
      std::printf("FAILED: the control pivot drifted\n");
      return 1;
    }
  }
  cvvd::Canvas canvas;
  cvvd::testing::Mechanism m(canvas);

  const auto started = std::chrono::steady_clock::now();
  auto seconds = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  };
  const cvvd::testing::LongRun run = cvvd::testing::RunRevolutions(
      m.animation, m.w, revolutions, [&](const cvvd::testing::LongRun& r) {
        canvas.ClearChanged();  // as presenting would
        if ((r.revolutions + 1) % 100 == 0) {
          std::printf("%5d revolutions, %" PRId64 " steps, %.1f s\n", r.revolutions + 1, r.steps,
                      seconds());
          std::fflush(stdout);
        }
      });
  const double took = seconds();
  std::printf("%d revolutions, %" PRId64 " steps in %.1f s (%.2f us a step)\n", run.revolutions,
              run.steps, took, 1e6 * took / double(run.steps));
  std::printf("worst side off 24: %.3g; worst control pivot drift after 16k revolutions: %.3g\n",
              run.worst_side, run.worst_pivot);
  if (!run.ok()) {
    std::printf("FAILED: %s\n", run.failure.c_str());
    return 1;
  }
  std::printf("er = %g, every idx in range, no NaN or infinity: all held\n", m.w.er);
  return 0;
}
