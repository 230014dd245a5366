#include "sim/lift_table.h"

#include <cfenv>
#include <cmath>
#include <string>

#include "sim/fault.h"
#include "sim/numbers.h"

namespace cvvd {

void LiftTable::Check(std::int32_t i) {
  if (i < 0 || i >= kSize) {
    throw Fault(Fault::Kind::kSubscriptOutOfRange, "lift index " + std::to_string(i));
  }
}

namespace {

// Entry i sits at x = 55 - i / 65 (65 entries per horizontal unit, falling to
// the left) and y = 68 - lift, so the lift bump rises from the baseline y = 68.
void PlotCurvePoint(std::int32_t i, double lift, Surface& surface) {
  const double x = 55 - i / 65.0;
  const double y = 68 - lift;
  surface.PSet(static_cast<float>(x), static_cast<float>(y), kBlack);
}

}  // namespace

void BuildReferenceCurve(LiftTable& lift, double pi, Surface& surface) {
  for (std::int32_t i = 0; i < LiftTable::kSize; ++i) {
    if (i < 2400 || i > 4800) {
      lift.set(i, 0);
    } else {
      std::feclearexcept(FE_ALL_EXCEPT);
      const double theta = ((1.5 * i) / 10) * pi / 180;  // one cosine period over 2400..4800
      const double v = (1 - std::cos(theta)) * 18;
      CheckFloatingPointStatus("reference lift");
      lift.set(i, v);
    }
    PlotCurvePoint(i, lift.at(i), surface);
  }
}

void RedrawReferenceCurve(const LiftTable& lift, Surface& surface) {
  for (std::int32_t i = 0; i < LiftTable::kSize; ++i) PlotCurvePoint(i, lift.at(i), surface);
}

}  // namespace cvvd
