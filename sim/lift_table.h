#pragma once

#include <array>
#include <cstdint>

#include "sim/surface.h"

namespace cvvd {

// Reference valve lift for every tenth of a degree from 0 to 720 degrees, in
// vertical window units. Every read and write is bounds-checked; an index
// outside 0..7200 is the subscript fault.
class LiftTable {
 public:
  static constexpr std::int32_t kSize = 7201;

  double at(std::int32_t i) const {
    Check(i);
    return entries_[static_cast<std::size_t>(i)];
  }
  void set(std::int32_t i, double value) {
    Check(i);
    entries_[static_cast<std::size_t>(i)] = value;
  }

 private:
  static void Check(std::int32_t i);

  std::array<double, kSize> entries_{};
};

// Fills the table and plots the black reference curve, entry by entry, right
// to left. Entries 2400..4800 hold 18 * (1 - cos(1.5 * i / 10 degrees)).
void BuildReferenceCurve(LiftTable& lift, double pi, Surface& surface);

// Plots the same 7201 points again from the stored entries.
void RedrawReferenceCurve(const LiftTable& lift, Surface& surface);

}  // namespace cvvd
