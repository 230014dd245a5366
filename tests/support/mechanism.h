#pragma once

#include "sim/animation.h"
#include "sim/lift_table.h"
#include "sim/numbers.h"
#include "sim/surface.h"

namespace cvvd::testing {

// pi as the activation computes it: 4 * atan(1), the double nearest to pi.
inline constexpr double kPi = 3.141592653589793;

// The mechanism as the activation leaves it: the window numbers with pi set,
// the lift table built (its curve drawn on the surface), and the animation,
// not yet started, drawing on the same surface.
struct Mechanism {
  explicit Mechanism(Surface& surface, const LinkageConstants& constants = kLinkage)
      : w(WithPi()), animation(w, lift, surface, constants) {
    BuildReferenceCurve(lift, w.pi, surface);
  }
  Mechanism(const Mechanism&) = delete;
  Mechanism& operator=(const Mechanism&) = delete;

  const LinkageState& state() const { return animation.state(); }

  WindowNumbers w;
  LiftTable lift;
  Animation animation;

 private:
  static WindowNumbers WithPi() {
    WindowNumbers numbers;
    numbers.pi = kPi;
    return numbers;
  }
};

}  // namespace cvvd::testing
