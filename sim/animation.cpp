#include "sim/animation.h"

#include <cmath>
#include <limits>
#include <string>

#include "sim/link_solver.h"

namespace cvvd {

namespace {

float F(double v) {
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
  s_.cx = std::cos(s_.phase) * k_.ecc;
  s_.cy = std::sin(s_.phase) * k_.ecc;
  s_.phase = s_.phase - w_.pi / 8;
  loop_end_ = 2 * w_.pi - 0.9 * k_.inc;  // 0.9 of a step short of a turn, far above rounding
  s_.ang = 0;
}

void Animation::Step() {
  Surface& d = surface_;
  s_.lpx = s_.px;
  s_.lpy = s_.py;
  s_.lx = w_.x;
  s_.ly = w_.y;
  s_.lqx = s_.qx;
  s_.lqy = s_.qy;

  s_.px = std::cos(s_.ang) * k_.crank;
  s_.py = std::sin(s_.ang) * k_.crank;
  d.Circle(0, 0, 1, kBlue);               // origin
  d.Circle(F(s_.cx), F(s_.cy), 1, kRed);  // control pivot, never erased

  LinkSolver(w_, s_.cx, s_.cy, s_.px, s_.py, k_.arm, k_.rod);  // first joint
  d.Line(F(s_.cx), F(s_.cy), F(s_.lx), F(s_.ly), kWhite);      // control arm
  d.Line(F(s_.cx), F(s_.cy), F(w_.x), F(w_.y), kRed);
  d.Circle(F(s_.lx), F(s_.ly), 1, kWhite);  // first joint
  d.Circle(F(w_.x), F(w_.y), 1, kBlue);
  d.Line(F(s_.lpx), F(s_.lpy), F(s_.lx), F(s_.ly), kWhite);  // coupler
  d.Line(F(s_.px), F(s_.py), F(w_.x), F(w_.y), kRed);
  d.Circle(F(s_.lpx), F(s_.lpy), 1, kWhite);  // drive pin
  d.Circle(F(s_.px), F(s_.py), 1, kBlue);
  d.Line(0, 0, F(s_.lpx), F(s_.lpy), kWhite);  // drive crank
  d.Line(0, 0, F(s_.px), F(s_.py), kBlue);

  s_.qx = w_.x;
  s_.qy = w_.y;
  LinkSolver(w_, 0, 0, s_.qx, s_.qy, k_.crank, k_.rod);  // second joint, into x, y

  s_.outang = DirectionAngle(w_.x, w_.y, w_.pi);
  s_.deg = RoundToTenth(((2 * s_.outang) * 180) / w_.pi);
  s_.idx = ToIndex(RoundHalfEven(((20 * s_.ang) * 180) / w_.pi));
  // 240 + deg degrees on the reference curve's scale of 6.5 degrees per unit,
  // so output angle 0 falls where the reference lift starts.
  d.PSet(F(55 - (240 + s_.deg) / 6.5), F(68 - lift_.at(s_.idx)), kRed);

  // The second joint goes to q, and x, y take the first joint back.
  const double first_x = s_.qx;
  const double first_y = s_.qy;
  s_.qx = w_.x;
  s_.qy = w_.y;
  w_.x = first_x;
  w_.y = first_y;

  d.Line(F(s_.lx), F(s_.ly), F(s_.lqx), F(s_.lqy), kWhite);  // second link
  d.Line(F(w_.x), F(w_.y), F(s_.qx), F(s_.qy), kGreen);
  d.Line(0, 0, F(s_.lqx), F(s_.lqy), kWhite);  // output crank
  d.Line(0, 0, F(s_.qx), F(s_.qy), kGreen);
  d.Circle(F(s_.lqx), F(s_.lqy), 1, kWhite);  // second joint
  d.Circle(F(s_.qx), F(s_.qy), 1, kBlue);
}

}  // namespace cvvd
