#include "sim/animation.h"

#include <cmath>
#include <limits>
#include <string>

#include "sim/link_solver.h"

namespace cvvd {

namespace {

// Every coordinate goes to the drawing operations as the nearest float.
float Single(double v) {
  return static_cast<float>(v);
}

// Lift-table index from a rounded value; a value beyond the 32-bit range is as
// much out of the table's bounds as one just past its end.
std::int32_t ToIndex(double rounded) {
  if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
        rounded <= std::numeric_limits<std::int32_t>::max())) {
    throw Fault(Fault::Kind::kSubscriptOutOfRange, "lift index " + std::to_string(rounded));
  }
  return static_cast<std::int32_t>(rounded);
}

}  // namespace

void Animation::BeginRevolution() {
  // The last step of a revolution leaves its control arm and pivot behind,
  // which no later step erases: they are drawn in full before the pivot moves.
  DrawInFull();
  Place& place = places_[turn_];
  if (!all_placed_) place = {std::cos(s_.phase) * k_.ecc, std::sin(s_.phase) * k_.ecc};
  s_.cx = place.x;
  s_.cy = place.y;
  s_.phase = s_.phase - w_.pi / 8;
  turn_ = (turn_ + 1) % 16;
  all_placed_ = all_placed_ || turn_ == 0;
  loop_end_ = 2 * w_.pi - 0.9 * k_.inc;  // 0.9 of a step short of a turn, far above rounding
  s_.ang = 0;
}

void Animation::Step() {
  s_.lpx = s_.px;
  s_.lpy = s_.py;
  s_.lx = w_.x;
  s_.ly = w_.y;
  s_.lqx = s_.qx;
  s_.lqy = s_.qy;

  s_.px = std::cos(s_.ang) * k_.crank;
  s_.py = std::sin(s_.ang) * k_.crank;
  LinkSolver(w_, s_.cx, s_.cy, s_.px, s_.py, k_.arm, k_.rod);  // first joint, into x, y
  s_.qx = w_.x;
  s_.qy = w_.y;
  LinkSolver(w_, 0, 0, s_.qx, s_.qy, k_.crank, k_.rod);  // second joint, into x, y

  s_.outang = DirectionAngle(w_.x, w_.y, w_.pi);
  s_.deg = RoundToTenth(((2 * s_.outang) * 180) / w_.pi);
  s_.idx = ToIndex(RoundHalfEven(((20 * s_.ang) * 180) / w_.pi));
  // 240 + deg degrees on the reference curve's scale of 6.5 degrees per unit,
  // so output angle 0 falls where the reference lift starts.
  trace_x_ = Single(55 - (240 + s_.deg) / 6.5);
  trace_y_ = Single(68 - lift_.at(s_.idx));

  // The second joint goes to q, and x, y take the first joint back.
  const double first_x = s_.qx;
  const double first_y = s_.qy;
  s_.qx = w_.x;
  s_.qy = w_.y;
  w_.x = first_x;
  w_.y = first_y;

  if (deferred_ && !undrawn_) {
    // The first deferred step since the linkage was last drawn in full. The
    // next full drawing starts with the origin's and the control pivot's
    // circles, over whatever their pixels hold by then: until then those
    // pixels are never seen, and white there spares the erases a walk.
    surface_.Circle(0, 0, 1, kWhite);
    surface_.Circle(Single(s_.cx), Single(s_.cy), 1, kWhite);
  }
  Draw(surface_, !deferred_);
  undrawn_ = deferred_;
}

void Animation::DrawInFull() {
  if (!undrawn_) return;
  Draw(surface_, true);
  undrawn_ = false;
}

// The step's 19 operations in their order, or (linkage false) only the
// erases and the trace point. After the exchange x, y hold the first joint
// and q the second, as the operations want them.
void Animation::Draw(Surface& surface, bool linkage) const {
  const float cx = Single(s_.cx), cy = Single(s_.cy);
  const float lx = Single(s_.lx), ly = Single(s_.ly), jx = Single(w_.x), jy = Single(w_.y);
  const float lpx = Single(s_.lpx), lpy = Single(s_.lpy), px = Single(s_.px), py = Single(s_.py);
  const float lqx = Single(s_.lqx), lqy = Single(s_.lqy), qx = Single(s_.qx), qy = Single(s_.qy);
  if (linkage) {
    surface.Circle(0, 0, 1, kBlue);   // origin
    surface.Circle(cx, cy, 1, kRed);  // control pivot, never erased
  }
  // Each element is erased at its previous place, then drawn at its new one.
  surface.Line(cx, cy, lx, ly, kWhite);  // control arm
  if (linkage) surface.Line(cx, cy, jx, jy, kRed);
  surface.Circle(lx, ly, 1, kWhite);  // first joint
  if (linkage) surface.Circle(jx, jy, 1, kBlue);
  surface.Line(lpx, lpy, lx, ly, kWhite);  // coupler
  if (linkage) surface.Line(px, py, jx, jy, kRed);
  surface.Circle(lpx, lpy, 1, kWhite);  // drive pin
  if (linkage) surface.Circle(px, py, 1, kBlue);
  surface.Line(0, 0, lpx, lpy, kWhite);  // drive crank
  if (linkage) surface.Line(0, 0, px, py, kBlue);
  surface.PSet(trace_x_, trace_y_, kRed);  // trace point, never erased
  surface.Line(lx, ly, lqx, lqy, kWhite);  // second link
  if (linkage) surface.Line(jx, jy, qx, qy, kGreen);
  surface.Line(0, 0, lqx, lqy, kWhite);  // output crank
  if (linkage) surface.Line(0, 0, qx, qy, kGreen);
  surface.Circle(lqx, lqy, 1, kWhite);  // second joint
  if (linkage) surface.Circle(qx, qy, 1, kBlue);
}

}  // namespace cvvd
