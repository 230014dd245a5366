#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "canvas/pixel_mapping.h"

namespace cvvd {

// The walks that turn shapes into pixels, with no canvas: each calls
// plot(px, py) for every pixel of its shape, or gives them one at a time.

// Pixel coordinates beyond this are clipped (lines) or refused (circles)
// before they become integers; nothing the program draws comes near it.
inline constexpr double kFar = 65536;

// Clips the segment a-b to the square [-kFar, kFar]^2 (Liang-Barsky) and
// rounds its new ends to pixels. Returns false when nothing of it is left.
bool ClipFar(PixelPoint& a, PixelPoint& b);

// Integer Bresenham from (x0, y0) to (x1, y1), both end pixels included; a
// zero-length line is one pixel. The reference for LineWalk.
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

// ForEachLinePixel's pixels, in closed form: the i-th pixel lies i steps along
// the major axis and floor((major + 2 i minor) / (2 major)) along the minor
// one. So the walk can start at any pixel of the line.
struct LineWalk {
  LineWalk(int x0, int y0, int x1, int y1)
      : x_major(std::abs(x1 - x0) >= std::abs(y1 - y0)),
        major(std::abs(x_major ? x1 - x0 : y1 - y0)),
        minor(std::abs(x_major ? y1 - y0 : x1 - x0)),
        major_step((x_major ? x0 < x1 : y0 < y1) ? 1 : -1),
        minor_step((x_major ? y0 < y1 : x0 < x1) ? 1 : -1),
        major0(x_major ? x0 : y0),
        minor0(x_major ? y0 : x0),
        along_x(x_major ? major_step : 0),
        along_y(x_major ? 0 : major_step),
        across_x(x_major ? 0 : minor_step),
        across_y(x_major ? minor_step : 0),
        minor_per_pixel(major == 0 ? 0 : double(minor_step) * minor / major) {
    StartAt(0);
  }
  // Puts the walk at pixel i.
  void StartAt(int i) noexcept {
    numerator = major + 2 * std::int64_t(i) * minor;
    const std::int64_t k = major == 0 ? 0 : numerator / (2 * std::int64_t(major));
    next = (k + 1) * 2 * std::int64_t(major);
    const int at = major0 + major_step * i, m = minor0 + minor_step * int(k);
    px = x_major ? at : m;
    py = x_major ? m : at;
  }
  // On to the next pixel; true when the minor coordinate stepped too.
  bool Advance() noexcept {
    px += along_x, py += along_y;
    numerator += 2 * std::int64_t(minor);
    if (numerator < next) return false;
    next += 2 * std::int64_t(major), px += across_x, py += across_y;
    return true;
  }
  // Where pixel i lies along the major and the minor axis (the latter as a
  // real number, within half a pixel of the true line).
  int MajorAt(int i) const { return major0 + major_step * i; }
  double MinorAt(int i) const { return minor0 + i * minor_per_pixel; }
  // The last pixel from i on that lies in the same cell of the given size
  // along the major axis (cells from 0, on non-negative pixels), or the
  // line's end.
  int StretchEnd(int i, int cell) const {
    const int at = MajorAt(i);
    return std::min(major, i + (major_step > 0 ? cell - 1 - at % cell : at % cell));
  }

  const bool x_major;
  const int major, minor, major_step, minor_step, major0, minor0;
  // Steps along the two axes of the canvas for one step along each of the line's.
  const int along_x, along_y, across_x, across_y;
  const double minor_per_pixel;  // signed
  // The walk's state: the pixel, and major + 2 i minor against the next
  // multiple of 2 major, where the minor coordinate steps.
  int px = 0, py = 0;
  std::int64_t numerator = 0, next = 0;
};

}  // namespace cvvd
