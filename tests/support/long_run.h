#pragma once

// Runs the animation for many revolutions and checks, after every step, what
// must hold however long it runs. Shared by the long-run test and the
// long-run command in bench/.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "sim/animation.h"
#include "sim/numbers.h"

namespace cvvd::testing {

struct LongRun {
  std::int64_t steps = 0;
  int revolutions = 0;
  double worst_side = 0;   // largest |side - 24| of the rhombus and the control arm
  double worst_pivot = 0;  // largest distance of the pivot from where it was 16k revolutions before
  std::string failure;     // the first thing that did not hold; empty if all did

  bool ok() const { return failure.empty(); }
};

// progress(run) is called after every revolution; it may print. The run
// stops at the end of the revolution in which something first failed.
template <class Progress>
LongRun RunRevolutions(Animation& animation, const WindowNumbers& w, int revolutions,
                       Progress&& progress, double tolerance = 1e-9) {
  LongRun run;
  const LinkageState& s = animation.state();
  double first_cx = 0, first_cy = 0;
  bool revolution_start = true;
  auto fail = [&](const char* what, double value) {
    std::ostringstream out;
    out.precision(17);
    out << what << " = " << value << " at revolution " << run.revolutions << ", step " << run.steps;
    run.failure = out.str();
  };
  auto check_step = [&] {
    if (revolution_start) {
      revolution_start = false;
      if (run.revolutions == 0) {
        first_cx = s.cx;
        first_cy = s.cy;
      } else if (run.revolutions % 16 == 0) {
        // Exactly: the pivot's 16 places are taken again, not computed again.
        const double off = std::hypot(s.cx - first_cx, s.cy - first_cy);
        run.worst_pivot = std::max(run.worst_pivot, off);
        if (!(off == 0)) return fail("control pivot off its place by", off);
      }
    }
    ++run.steps;
    const double values[] = {s.cx, s.cy, s.px, s.py, w.x, w.y, s.qx, s.qy, s.outang, s.deg};
    for (const double v : values) {
      if (!std::isfinite(v)) return fail("a position or angle", v);
    }
    if (w.er != 0) return fail("er", w.er);
    if (s.idx < 0 || s.idx > 7199) return fail("idx", s.idx);
    // The origin, drive pin, first joint (x, y) and second joint (q) form a
    // rhombus of side 24; the control arm is 24 too.
    const double sides[] = {std::hypot(s.px, s.py), std::hypot(w.x - s.px, w.y - s.py),
                            std::hypot(s.qx, s.qy), std::hypot(w.x - s.qx, w.y - s.qy),
                            std::hypot(w.x - s.cx, w.y - s.cy)};
    for (const double side : sides) {
      const double off = std::abs(side - 24);
      run.worst_side = std::max(run.worst_side, off);
      if (!(off <= tolerance)) return fail("a side of the linkage off 24 by", off);
    }
  };
  for (; run.revolutions < revolutions; ++run.revolutions) {
    revolution_start = true;
    RunRevolution(animation, [&] {
      if (run.ok()) check_step();
    });
    if (!run.ok()) break;
    progress(run);
  }
  return run;
}

// Turns only the control pivot, revolution after revolution with no step
// between (so millions of them take a moment), and returns the largest
// distance of the pivot from where it was 16k revolutions before.
inline double PivotDrift(Animation& animation, std::int64_t revolutions) {
  const LinkageState& s = animation.state();
  double first_cx = 0, first_cy = 0, worst = 0;
  for (std::int64_t r = 0; r < revolutions; ++r) {
    animation.BeginRevolution();
    if (r == 0) {
      first_cx = s.cx;
      first_cy = s.cy;
    } else if (r % 16 == 0) {
      worst = std::max(worst, std::hypot(s.cx - first_cx, s.cy - first_cy));
    }
  }
  return worst;
}

}  // namespace cvvd::testing
