/*
 * Turns pixels back into window units, scales lengths to the screen's density and joins
 * rectangles.
 */
#include "canvas/pixel_mapping.h"

#include <cmath>

namespace cvvd {

UnitPoint PixelMapping::ToUnits(int px, int py) const {
  return {static_cast<float>(px / per_unit_x_ - 60), static_cast<float>(py / per_unit_y_ - 30)};
}

int PixelMapping::Scaled(int pixels_at_96) const {
  // At 144 dpi, 5 pixels become 7.5 and so 8.
  return int(RoundHalfUp(pixels_at_96 * dpi_ / 96));
}

PixelRect Union(const PixelRect& a, const PixelRect& b) {
  // An empty rectangle's corners must not stretch the result.
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

}  // namespace cvvd
