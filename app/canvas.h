#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/surface.h"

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

// The window's coordinate system: the top-left pixel shows (-60, -30); one
// horizontal unit is 125 twips, one vertical unit 100 twips, at 15 twips per
// pixel. ToPixel rounds half up.
inline constexpr double kPixelsPerUnitX = 125.0 / 15.0;  // 25/3
inline constexpr double kPixelsPerUnitY = 100.0 / 15.0;  // 20/3
PixelPoint ToPixel(float x, float y);
// The window point a pixel shows (for handing a mouse position on).
UnitPoint ToUnits(int px, int py);

// The colour layout: 0x00BBGGRR as drawn <-> 0x00RRGGBB as stored and shown.
// Swapping red and blue is its own inverse, so one function serves both ways.
constexpr std::uint32_t SwapRedBlue(std::uint32_t c) {
  return (c & 0x00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}

// Half-open pixel rectangle [x0, x1) x [y0, y1).
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  long area() const { return empty() ? 0 : long(x1 - x0) * (y1 - y0); }
};
PixelRect Union(const PixelRect& a, const PixelRect& b);

// What changed since the last frame, as a few rectangles: the linkage and the
// trace point far below it stay apart instead of one box spanning both.
class DirtyRegion {
 public:
  static constexpr int kMaxRects = 4;
  void Add(const PixelRect& r);
  void Clear() { count_ = 0; }
  bool empty() const { return count_ == 0; }
  const PixelRect* begin() const { return rects_.data(); }
  const PixelRect* end() const { return rects_.data() + count_; }

 private:
  std::array<PixelRect, kMaxRects> rects_{};
  int count_ = 0;
};

// Integer Bresenham from (x0, y0) to (x1, y1), both end pixels included; a
// zero-length line is one pixel.
template <class Plot>
void ForEachLinePixel(int x0, int y0, int x1, int y1, Plot&& plot) {
  const int dx = x1 > x0 ? x1 - x0 : x0 - x1, sx = x0 < x1 ? 1 : -1;
  const int dy = y1 > y0 ? y0 - y1 : y1 - y0, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;  // error of the next pixel, in units of 1/(dx*dy)
  for (;;) {
    plot(x0, y0);
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

// Midpoint circle of a real radius (in pixels) about (cx, cy), over the octant
// 0 <= dx <= dy: each column keeps dy while the midpoint (dx, dy - 1/2) lies
// inside the radius. The mirror images coincide on the axes and the diagonal,
// so those pixels are visited once each.
template <class Plot>
void ForEachCirclePixel(int cx, int cy, double radius, Plot&& plot) {
  const double r2 = radius * radius;
  int dx = 0;
  int dy = static_cast<int>(std::lround(radius));  // radius >= 0: halves go up
  while (dx <= dy) {
    if (dy == 0) {
      plot(cx, cy);
    } else if (dx == 0) {
      plot(cx, cy + dy), plot(cx, cy - dy), plot(cx + dy, cy), plot(cx - dy, cy);
    } else if (dx == dy) {
      plot(cx + dx, cy + dy), plot(cx - dx, cy + dy), plot(cx + dx, cy - dy),
          plot(cx - dx, cy - dy);
    } else {
      plot(cx + dx, cy + dy), plot(cx - dx, cy + dy), plot(cx + dx, cy - dy),
          plot(cx - dx, cy - dy);
      plot(cx + dy, cy + dx), plot(cx - dy, cy + dx), plot(cx + dy, cy - dx),
          plot(cx - dy, cy - dx);
    }
    ++dx;
    const double mid = dy - 0.5;
    if (double(dx) * dx + mid * mid > r2) --dy;
  }
}

// An in-memory picture that keeps every pixel until it is drawn over or
// cleared. Pixel rules:
//  - points round to pixels through ToPixel;
//  - lines are integer Bresenham, both end pixels drawn, a zero-length line one pixel;
//  - circles are true circles on the screen with the radius in horizontal units
//    (radius 1 is 25/3 pixels), midpoint algorithm, each pixel drawn once;
//  - whatever falls outside the canvas is dropped;
//  - a non-finite coordinate, a negative or absurdly large radius or a colour
//    above 0xFFFFFF is a drawing failure (a Fault).
class Canvas final : public Surface {
 public:
  // Covers everything the program draws: the curve's right end at x = 55 and
  // its baseline at y = 68, plus a circle's radius, with room to spare.
  static constexpr int kWidth = 1000;
  static constexpr int kHeight = 700;

  explicit Canvas(int width = kWidth, int height = kHeight);

  void Cls() override;
  void PSet(float x, float y, Colour colour) override;
  void Line(float x1, float y1, float x2, float y2, Colour colour) override;
  void Circle(float x, float y, float radius, Colour colour) override;

  int width() const { return width_; }
  int height() const { return height_; }
  // The colour drawn at a pixel, as 0x00BBGGRR; white outside the canvas.
  Colour ColourAt(int px, int py) const;
  // Row py of stored pixels, 0x00RRGGBB each.
  const std::uint32_t* Row(int py) const { return &pixels_[std::size_t(py) * width_]; }

  const DirtyRegion& dirty() const { return dirty_; }
  void ClearDirty() { dirty_.Clear(); }

 private:
  void PlotLineInside(int x0, int y0, int x1, int y1, std::uint32_t pixel);
  template <bool kClip>
  void Put(int px, int py, std::uint32_t pixel) {
    if (kClip && (px < 0 || py < 0 || px >= width_ || py >= height_)) return;
    pixels_[std::size_t(py) * width_ + px] = pixel;
  }
  // Where a shape's bounding box lies: partly on the canvas (visible), and
  // wholly on it (inside, so its pixels need no clipping).
  struct Coverage {
    bool visible;
    bool inside;
  };
  // Adds the part of r on the canvas to what changed, and says where r lies.
  Coverage Touch(const PixelRect& r);

  int width_;
  int height_;
  std::vector<std::uint32_t> pixels_;
  DirtyRegion dirty_;
  double circle_radius_ = -1;
  std::vector<std::ptrdiff_t> circle_offsets_;
};

}  // namespace cvvd
