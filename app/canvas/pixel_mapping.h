#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace cvvd {

// A pixel's column and row, as doubles so that far-off points stay
// representable.
struct PixelPoint {
  double x;
  double y;
};
// A point in window units.
struct UnitPoint {
  float x;
  float y;
};

// Half-open pixel rectangle [x0, x1) x [y0, y1). The one clip rule: a pixel
// is shown when a rectangle contains it, and what two rectangles share is
// their intersection; the canvas, the changed tiles and the presenters clip
// with these and nothing else.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  long area() const { return empty() ? 0 : long(x1 - x0) * (y1 - y0); }
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
  template <class T>
  bool Contains(T x, T y) const {
    return x >= x0 && y >= y0 && x < x1 && y < y1;
  }
  bool Contains(const PixelRect& r) const {
    return r.x0 >= x0 && r.y0 >= y0 && r.x1 <= x1 && r.y1 <= y1;
  }
  bool operator==(const PixelRect&) const = default;
};
// The smallest rectangle that holds both.
PixelRect Union(const PixelRect& a, const PixelRect& b);
// What both hold; empty when they do not meet.
inline PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Rounds half up, as pixel positions do.
inline double RoundHalfUp(double v) {
  return std::floor(v + 0.5);
}

// The window's coordinate system on a screen of some density: the top-left
// pixel shows (-60, -30); one horizontal unit is 125 twips and one vertical
// unit 100 twips, a twip being 1/1440 inch. So a unit is 125 * dpi / 1440
// pixels across and 100 * dpi / 1440 down: 25/3 and 20/3 at 96 dots per inch.
// Pixel positions round half up. The one place for this rule.
class PixelMapping {
 public:
  explicit PixelMapping(double dpi = 96)
      : dpi_(dpi), per_unit_x_(125 * dpi / 1440), per_unit_y_(100 * dpi / 1440) {}

  double dpi() const { return dpi_; }
  double per_unit_x() const { return per_unit_x_; }
  double per_unit_y() const { return per_unit_y_; }
  PixelPoint ToPixel(float x, float y) const {
    return {RoundHalfUp((double(x) + 60) * per_unit_x_),
            RoundHalfUp((double(y) + 30) * per_unit_y_)};
  }
  // The window point a pixel shows (for handing a mouse position on).
  UnitPoint ToUnits(int px, int py) const;
  // A length given in pixels at 96 dots per inch, at this density.
  int Scaled(int pixels_at_96) const;

 private:
  double dpi_;
  double per_unit_x_;
  double per_unit_y_;
};

// The colour layout: 0x00BBGGRR as drawn <-> 0x00RRGGBB as stored and shown.
// Swapping red and blue is its own inverse, so one function serves both ways.
constexpr std::uint32_t SwapRedBlue(std::uint32_t c) {
  return (c & 0x00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}

}  // namespace cvvd
