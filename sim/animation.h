#pragma once

#include <cstdint>

#include "sim/lift_table.h"
#include "sim/numbers.h"
#include "sim/surface.h"

namespace cvvd {

// Dimensions of the linkage, in window units, and the drive angle's step.
struct LinkageConstants {
  double crank;  // drive crank, and output crank about the origin
  double arm;    // control arm
  double rod;    // coupler and second link
  double ecc;    // radius of the control pivot's circle
  double inc;    // drive angle per step, radians
};

inline constexpr LinkageConstants kLinkage{24, 24, 24, 7, 0.0006};

// Everything the animation carries from step to step. x, y of the window hold
// the first joint between steps; l* are the previous step's positions.
struct LinkageState {
  double phase = 0;       // control angle: falls by pi/8 at each revolution, never wrapped
  double cx = 0, cy = 0;  // control pivot of this revolution
  double ang = 0;         // drive angle
  double px = 0, py = 0;  // drive pin
  double lpx = 0, lpy = 0;
  double lx = 0, ly = 0;  // previous first joint
  double qx = 0, qy = 0;  // second joint
  double lqx = 0, lqy = 0;
  double outang = 0;     // angle of the second joint about the origin
  double deg = 0;        // twice outang in degrees, to a tenth
  std::int32_t idx = 0;  // lift entry of the trace point
};

// The linkage turned one drive step at a time. The origin, drive pin, first
// joint and second joint form a rhombus of side 24, so the output crank stays
// parallel to the coupler; the trace point plots the reference lift at the
// drive angle against twice the output angle.
class Animation {
 public:
  Animation(WindowNumbers& numbers, const LiftTable& lift, Surface& surface,
            const LinkageConstants& constants)
      : w_(numbers), lift_(lift), surface_(surface), k_(constants) {}

  // Places the control pivot for the coming revolution, moves the control
  // angle on and restarts the drive angle at 0.
  void BeginRevolution();
  // The drive angle's last value within this revolution: 10472 steps fit.
  double LoopEnd() const { return loop_end_; }
  // One step: solve both joints, erase and redraw the linkage, plot the trace.
  void Step();
  void Advance() { s_.ang = s_.ang + k_.inc; }

  // Deferred drawing, for a window that shows the picture only now and then.
  // A step's linkage is wiped by the next step's erases, which retrace it
  // exactly, before anyone sees it; so a deferred step draws only its erases
  // and its trace point, and the linkage waits for DrawInFull, which draws
  // the last step's 19 operations again, in order. Called before the picture
  // is shown or anything else draws, it leaves every pixel as drawing every
  // step in full would have. A revolution's last step is always drawn in full.
  void set_deferred(bool deferred) { deferred_ = deferred; }
  void DrawInFull();
  // The last step's 19 operations, drawn on another surface: what the step
  // draws when it is not deferred.
  void DrawStepOn(Surface& surface) const { Draw(surface, true); }

  const LinkageState& state() const { return s_; }

 private:
  void Draw(Surface& surface, bool linkage) const;

  WindowNumbers& w_;
  const LiftTable& lift_;
  Surface& surface_;
  const LinkageConstants k_;
  LinkageState s_;
  double loop_end_ = 0;
  // The control pivot's 16 places, as the first 16 revolutions computed
  // them from the falling control angle, and the revolution's place among
  // them. Computed again from an angle that has fallen for ever, the place
  // would drift with the angle's rounding (half a pixel in 50 million
  // revolutions); taken again from the first round, it stays.
  struct Place {
    double x, y;
  };
  Place places_[16] = {};
  int turn_ = 0;                     // 0 to 15
  bool all_placed_ = false;          // from the 17th revolution on
  float trace_x_ = 0, trace_y_ = 0;  // this step's trace point
  bool deferred_ = false;
  bool undrawn_ = false;  // the last step's linkage waits for DrawInFull
};

// One revolution: places the control pivot, then runs every step of the
// turn, calling after_step() once each step has drawn. The one place that
// knows how a revolution goes; the endless animation, the tests and the
// benchmarks all turn the mechanism through it.
template <class AfterStep>
void RunRevolution(Animation& animation, AfterStep&& after_step) {
  animation.BeginRevolution();
  while (animation.state().ang <= animation.LoopEnd()) {
    animation.Step();
    after_step();
    animation.Advance();
  }
}

// Runs the animation without end, calling gate() after every step. Only an
// exception from the gate (the program's end, or a fault) leaves it.
template <class Gate>
[[noreturn]] void AnimateLinkage(Animation& animation, Gate&& gate) {
  for (;;) RunRevolution(animation, gate);
}

}  // namespace cvvd
