// Prints the pixels where the reference curve and the first revolution's
// trace belong, one "curve X Y" or "trace X Y" line each, for the real-window
// tests to compare screenshots with.
#include <cstdio>

#include "app/canvas.h"
#include "sim/animation.h"
#include "tests/sim/recorder.h"

int main() {
  using namespace cvvd;
  const double pi = 3.141592653589793;
  testing::Recorder curve;
  LiftTable lift;
  BuildReferenceCurve(lift, pi, curve);
  for (const auto& op : curve.ops) {
    const PixelPoint p = ToPixel(op.a, op.b);
    std::printf("curve %d %d\n", int(p.x), int(p.y));
  }
  WindowNumbers w;
  w.pi = pi;
  testing::Recorder steps;
  Animation animation(w, lift, steps, kLinkage);
  animation.BeginRevolution();
  while (animation.state().ang <= animation.LoopEnd()) {
    steps.ops.clear();
    animation.Step();
    const auto& trace = steps.ops[12];
    const PixelPoint p = ToPixel(trace.a, trace.b);
    std::printf("trace %d %d\n", int(p.x), int(p.y));
    animation.Advance();
  }
  return 0;
}
