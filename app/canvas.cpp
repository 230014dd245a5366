#include "app/canvas.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "sim/fault.h"

namespace cvvd {

namespace {

// Pixel coordinates beyond this are clipped (lines) or refused (circles)
// before they become integers; nothing the program draws comes near it.
constexpr double kFar = 65536;

void Fail(const char* what) {
  throw Fault(Fault::Kind::kDrawing, what);
}

void CheckColour(Colour colour) {
  if (colour > 0xFFFFFFu) Fail("colour out of range");
}

double Round(double v) {
  return std::floor(v + 0.5);
}

// Liang-Barsky: clips the segment a-b to the square [-kFar, kFar]^2. Returns
// false when nothing of it is left.
bool ClipFar(PixelPoint& a, PixelPoint& b) {
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x + kFar, kFar - a.x, a.y + kFar, kFar - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  if (t0 > t1) return false;
  const PixelPoint from = a;
  a = {Round(from.x + t0 * dx), Round(from.y + t0 * dy)};
  b = {Round(from.x + t1 * dx), Round(from.y + t1 * dy)};
  return true;
}

}  // namespace

PixelPoint ToPixel(float x, float y) {
  return {Round((double(x) + 60) * kPixelsPerUnitX), Round((double(y) + 30) * kPixelsPerUnitY)};
}

UnitPoint ToUnits(int px, int py) {
  return {static_cast<float>(px / kPixelsPerUnitX - 60),
          static_cast<float>(py / kPixelsPerUnitY - 30)};
}

PixelRect Union(const PixelRect& a, const PixelRect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

void DirtyRegion::Add(const PixelRect& r) {
  if (r.empty()) return;
  for (int i = 0; i < count_; ++i) {
    const PixelRect& q = rects_[i];
    if (q.x0 <= r.x0 && q.y0 <= r.y0 && q.x1 >= r.x1 && q.y1 >= r.y1) return;  // already in
  }
  // Merge into the rectangle that grows least, unless keeping r apart saves
  // more than it costs and there is room for it.
  int best = -1;
  long best_growth = 0;
  for (int i = 0; i < count_; ++i) {
    const long growth = Union(rects_[i], r).area() - rects_[i].area();
    if (best < 0 || growth < best_growth) best = i, best_growth = growth;
  }
  if (best >= 0 && (best_growth <= r.area() || count_ == kMaxRects)) {
    rects_[best] = Union(rects_[best], r);
  } else {
    rects_[count_++] = r;
  }
}

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), pixels_(std::size_t(width) * height, SwapRedBlue(kWhite)) {}

Canvas::Coverage Canvas::Touch(const PixelRect& r) {
  const PixelRect on{std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, width_),
                     std::min(r.y1, height_)};
  if (on.empty()) return {false, false};
  dirty_.Add(on);
  return {true, on.x0 == r.x0 && on.y0 == r.y0 && on.x1 == r.x1 && on.y1 == r.y1};
}

void Canvas::Cls() {
  std::fill(pixels_.begin(), pixels_.end(), SwapRedBlue(kWhite));
  dirty_.Clear();
  dirty_.Add({0, 0, width_, height_});
}

void Canvas::PSet(float x, float y, Colour colour) {
  CheckColour(colour);
  if (!std::isfinite(x) || !std::isfinite(y)) Fail("point not finite");
  const PixelPoint p = ToPixel(x, y);
  if (p.x < 0 || p.y < 0 || p.x >= width_ || p.y >= height_) return;
  const int px = int(p.x), py = int(p.y);
  Put<false>(px, py, SwapRedBlue(colour));
  dirty_.Add({px, py, px + 1, py + 1});
}

void Canvas::Line(float x1, float y1, float x2, float y2, Colour colour) {
  CheckColour(colour);
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
    Fail("line end not finite");
  }
  PixelPoint a = ToPixel(x1, y1), b = ToPixel(x2, y2);
  const auto far = [](const PixelPoint& p) {
    return std::fabs(p.x) > kFar || std::fabs(p.y) > kFar;
  };
  if ((far(a) || far(b)) && !ClipFar(a, b)) return;
  const int ax = int(a.x), ay = int(a.y), bx = int(b.x), by = int(b.y);
  const Coverage where =
      Touch({std::min(ax, bx), std::min(ay, by), std::max(ax, bx) + 1, std::max(ay, by) + 1});
  if (!where.visible) return;
  const std::uint32_t pixel = SwapRedBlue(colour);
  if (where.inside) {
    PlotLineInside(ax, ay, bx, by, pixel);
  } else {
    ForEachLinePixel(ax, ay, bx, by, [&](int px, int py) { Put<true>(px, py, pixel); });
  }
}

// ForEachLinePixel's walk, stepping a pointer instead of coordinates: the
// same pixels, max(|dx|, |dy|) + 1 of them.
void Canvas::PlotLineInside(int x0, int y0, int x1, int y1, std::uint32_t pixel) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const std::ptrdiff_t step_x = x0 < x1 ? 1 : -1;
  const std::ptrdiff_t step_y = y0 < y1 ? width_ : -std::ptrdiff_t(width_);
  std::uint32_t* p = &pixels_[std::size_t(y0) * width_ + x0];
  int err = dx + dy;
  for (int left = std::max(dx, -dy);; --left) {
    *p = pixel;
    if (left == 0) break;
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, p += step_x;
    if (e2 <= dx) err += dx, p += step_y;
  }
}

void Canvas::Circle(float x, float y, float radius, Colour colour) {
  CheckColour(colour);
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius)) Fail("circle not finite");
  if (radius < 0) Fail("negative radius");
  const PixelPoint c = ToPixel(x, y);
  const double r = double(radius) * kPixelsPerUnitX;  // true circle: one radius in pixels
  const double reach = Round(r) + 1;
  if (c.x + reach <= 0 || c.y + reach <= 0 || c.x - reach >= width_ || c.y - reach >= height_) {
    return;
  }
  if (r > kFar) Fail("circle radius too large");
  const int cx = int(c.x), cy = int(c.y), ry = int(Round(r));
  const Coverage where = Touch({cx - ry, cy - ry, cx + ry + 1, cy + ry + 1});
  if (!where.visible) return;
  const std::uint32_t pixel = SwapRedBlue(colour);
  if (!where.inside) {
    ForEachCirclePixel(cx, cy, r, [&](int px, int py) { Put<true>(px, py, pixel); });
    return;
  }
  // The program draws every circle with one radius: keep its pixels as
  // offsets from the centre.
  if (r != circle_radius_) {
    circle_radius_ = r;
    circle_offsets_.clear();
    ForEachCirclePixel(0, 0, r, [&](int px, int py) {
      circle_offsets_.push_back(std::ptrdiff_t(py) * width_ + px);
    });
  }
  std::uint32_t* centre = &pixels_[std::size_t(cy) * width_ + cx];
  for (const std::ptrdiff_t offset : circle_offsets_) centre[offset] = pixel;
}

Colour Canvas::ColourAt(int px, int py) const {
  if (px < 0 || py < 0 || px >= width_ || py >= height_) return kWhite;
  return SwapRedBlue(pixels_[std::size_t(py) * width_ + px]);
}

}  // namespace cvvd
