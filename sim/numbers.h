#pragma once

#include <cfenv>
#include <cmath>

#include "sim/fault.h"

namespace cvvd {

// The window's public numbers. Each starts empty, and empty reads as 0.
struct WindowNumbers {
  double x = 0;  // the point the link solver found last; after a step, the first joint
  double y = 0;
  double er = 0;     // set to 1 once two circles failed to meet; never cleared
  double stoop = 0;  // 1 while the animation is suspended
  double pi = 0;     // 4 * atan(1), set once at activation
};

// Rounds to the nearest whole number, ties to even (the current rounding mode
// is never changed from round-to-nearest).
inline double RoundHalfEven(double v) {
  return std::nearbyint(v);
}

// An angle in degrees to the nearest tenth, ties to even; the remainder by
// 720 degrees keeps the sign of the angle.
inline double RoundToTenth(double degrees) {
  return std::fmod(RoundHalfEven(10 * degrees), 7200) / 10;
}

// Direction of the vector (dx, dy): atan(dy / dx), plus pi when dx < 0; for a
// vertical vector pi/2 when dy > 0 and 3pi/2 otherwise. Lies in [-pi/2, 3pi/2].
inline double DirectionAngle(double dx, double dy, double pi) {
  if (dx == 0) return dy > 0 ? pi / 2 : 3 * pi / 2;
  const double angle = std::atan(dy / dx);
  return dx < 0 ? angle + pi : angle;
}

// Raises the floating-point fault when an invalid operation, a division by zero
// or an overflow has been flagged since the flags were last cleared.
// WebAssembly has no floating-point status flags: there it checks nothing.
inline void CheckFloatingPointStatus([[maybe_unused]] const char* where) {
#if defined(FE_INVALID) && defined(FE_DIVBYZERO) && defined(FE_OVERFLOW)
  if (std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0) {
    throw Fault(Fault::Kind::kFloatingPoint, where);
  }
#endif
}

}  // namespace cvvd
