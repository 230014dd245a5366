// Prints the pixels where the reference curve and the first revolution's
// trace belong, one "curve X Y" or "trace X Y" line each, for the real-window
// tests to compare screenshots with.
//   cvvd_expected_points [DPI]      (96 unless told)
#include <cstdio>
#include <cstdlib>

#include "canvas/canvas.h"
#include "sim/animation.h"
#include "support/mechanism.h"
#include "support/recorder.h"

int main(int argc, char** argv) {
  using namespace cvvd;
  const PixelMapping mapping(argc > 1 ? std::atof(argv[1]) : 96);
  testing::Recorder surface;
  testing::Mechanism m(surface);
  for (const auto& op : surface.ops) {
    const PixelPoint p = mapping.ToPixel(op.a, op.b);
    std::printf("curve %d %d\n", int(p.x), int(p.y));
  }
  surface.ops.clear();
  RunRevolution(m.animation, [&] {
    const auto& trace = surface.ops[12];
    const PixelPoint p = mapping.ToPixel(trace.a, trace.b);
    std::printf("trace %d %d\n", int(p.x), int(p.y));
    surface.ops.clear();
  });
  return 0;
}
