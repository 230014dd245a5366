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
  s_.cx = std::cos(s_.phase) * k_.ecc;
  s_.cy = std::sin(s_.phase) * k_.ecc;
  s_.phase = s_.phase - w_.pi / 8;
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
  surface_.Circle(0, 0, 1, kBlue);                         // origin
  surface_.Circle(Single(s_.cx), Single(s_.cy), 1, kRed);  // control pivot, never erased

  LinkSolver(w_, s_.cx, s_.cy, s_.px, s_.py, k_.arm, k_.rod);  // first joint, into x, y
  // Each element is erased at its previous place, then drawn at its new one.
  // control arm
  surface_.Line(Single(s_.cx), Single(s_.cy), Single(s_.lx), Single(s_.ly), kWhite);
  surface_.Line(Single(s_.cx), Single(s_.cy), Single(w_.x), Single(w_.y), kRed);
  // first joint
  surface_.Circle(Single(s_.lx), Single(s_.ly), 1, kWhite);
  surface_.Circle(Single(w_.x), Single(w_.y), 1, kBlue);
  // coupler
  surface_.Line(Single(s_.lpx), Single(s_.lpy), Single(s_.lx), Single(s_.ly), kWhite);
  surface_.Line(Single(s_.px), Single(s_.py), Single(w_.x), Single(w_.y), kRed);
  // drive pin
  surface_.Circle(Single(s_.lpx), Single(s_.lpy), 1, kWhite);
  surface_.Circle(Single(s_.px), Single(s_.py), 1, kBlue);
  // drive crank
  surface_.Line(0, 0, Single(s_.lpx), Single(s_.lpy), kWhite);
  surface_.Line(0, 0, Single(s_.px), Single(s_.py), kBlue);

  s_.qx = w_.x;
  s_.qy = w_.y;
  LinkSolver(w_, 0, 0, s_.qx, s_.qy, k_.crank, k_.rod);  // second joint, into x, y

  s_.outang = DirectionAngle(w_.x, w_.y, w_.pi);
  s_.deg = RoundToTenth(((2 * s_.outang) * 180) / w_.pi);
  s_.idx = ToIndex(RoundHalfEven(((20 * s_.ang) * 180) / w_.pi));
  // 240 + deg degrees on the reference curve's scale of 6.5 degrees per unit,
  // so output angle 0 falls where the reference lift starts.
  surface_.PSet(Single(55 - (240 + s_.deg) / 6.5), Single(68 - lift_.at(s_.idx)), kRed);

  // The second joint goes to q, and x, y take the first joint back.
  const double first_x = s_.qx;
  const double first_y = s_.qy;
  s_.qx = w_.x;
  s_.qy = w_.y;
  w_.x = first_x;
  w_.y = first_y;

  // second link
  surface_.Line(Single(s_.lx), Single(s_.ly), Single(s_.lqx), Single(s_.lqy), kWhite);
  surface_.Line(Single(w_.x), Single(w_.y), Single(s_.qx), Single(s_.qy), kGreen);
  // output crank
  surface_.Line(0, 0, Single(s_.lqx), Single(s_.lqy), kWhite);
  surface_.Line(0, 0, Single(s_.qx), Single(s_.qy), kGreen);
  // second joint
  surface_.Circle(Single(s_.lqx), Single(s_.lqy), 1, kWhite);
  surface_.Circle(Single(s_.qx), Single(s_.qy), 1, kBlue);
}

}  // namespace cvvd
