#include "canvas/canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "sim/fault.h"

namespace cvvd {

namespace {

void Fail(const char* what) {
  throw Fault(Fault::Kind::kDrawing, what);
}

void CheckColour(Colour colour) {
  if (colour > 0xFFFFFFu) Fail("colour out of range");
}

}  // namespace

Canvas::Canvas(int width, int height, const PixelMapping& mapping, std::uint32_t* storage)
    : mapping_(mapping),
      bounds_{0, 0, width, height},
      own_(storage != nullptr ? 0 : std::size_t(width) * height, kWhitePixel),
      pixels_(storage != nullptr ? storage : own_.data()),
      ink_(width, height, mapping),
      changed_(width, height),
      changed_pixels_(std::size_t(width) * height),
      keeps_lines_(width <= 0xFFFF && height <= 0xFFFF) {
  if (storage != nullptr) std::fill_n(pixels_, std::size_t(width) * height, kWhitePixel);
}

void Canvas::Cls() {
  std::fill_n(pixels_, std::size_t(width()) * height(), kWhitePixel);
  ink_.Clear();
  changed_.MarkAll();
  changed_pixels_.Restart();
}

bool Canvas::ListChangedPixels(std::vector<std::uint32_t>& offsets) {
  return changed_pixels_.List(pixels_, offsets);
}

void Canvas::ListInkedPixels(std::vector<std::uint32_t>& offsets) const {
  offsets.clear();
  ink_.ForEachInkedTile([&](const PixelRect& tile) {
    for (int y = tile.y0; y < tile.y1; ++y) {
      const std::uint32_t row = std::uint32_t(y) * std::uint32_t(width());
      for (int x = tile.x0; x < tile.x1; ++x) {
        if (pixels_[row + std::uint32_t(x)] != kWhitePixel)
          offsets.push_back(row + std::uint32_t(x));
      }
    }
  });
}

void Canvas::PSet(float x, float y, Colour colour) {
  CheckColour(colour);
  if (!std::isfinite(x) || !std::isfinite(y)) Fail("point not finite");
  const PixelPoint p = mapping_.ToPixel(x, y);
  if (!bounds_.Contains(p.x, p.y)) return;
  const int px = int(p.x), py = int(p.y);
  // Only ink over white changes what is known blank: the trace point falls
  // mostly where it fell the step before.
  if (colour != kWhite && *At(px, py) == kWhitePixel) ink_.ForgetBlank({px, py, px + 1, py + 1});
  Put(px, py, SwapRedBlue(colour));
}

void Canvas::MarkChanged(float x, float y) {
  const PixelPoint p = mapping_.ToPixel(x, y);
  if (!bounds_.Contains(p.x, p.y)) return;
  const int px = int(p.x), py = int(p.y);
  changed_.Mark(px, py);
  changed_pixels_.Note(std::uint32_t(At(px, py) - pixels_), ChangedPixels::kNoPixel);
}

// Most erasing ends at the first look, and is kept apart from the rest so
// that it returns before anything else is set up.
void Canvas::Line(float x1, float y1, float x2, float y2, Colour colour) {
  if (colour == kWhite && ink_.KnownBlank(x1, y1, x2, y2)) return;
  DrawLine(x1, y1, x2, y2, colour);
}

void Canvas::DrawLine(float x1, float y1, float x2, float y2, Colour colour) {
  CheckColour(colour);
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
    Fail("line end not finite");
  }
  PixelPoint a = mapping_.ToPixel(x1, y1), b = mapping_.ToPixel(x2, y2);
  const auto far = [](const PixelPoint& p) {
    return std::fabs(p.x) > kFar || std::fabs(p.y) > kFar;
  };
  if ((far(a) || far(b)) && !ClipFar(a, b)) return;
  const int ax = int(a.x), ay = int(a.y), bx = int(b.x), by = int(b.y);
  const PixelRect box{std::min(ax, bx), std::min(ay, by), std::max(ax, bx) + 1,
                      std::max(ay, by) + 1};
  const Coverage where = Locate(box);
  if (!where.visible) return;
  if (colour == kWhite && where.inside) {
    // Its pixels are all white once it is erased.
    const InkIndex::Shape line{ax, ay, bx, by, -1};
    if (ink_.KnownWhite(line)) return;
    ink_.NoteWhite(line, box);
    if (const KeptLine* kept = FindKept(line)) return EraseKept(*kept);
    return EraseLine(ax, ay, bx, by);
  }
  if (colour != kWhite) ink_.ForgetBlank(box);
  PlotLine(ax, ay, bx, by, SwapRedBlue(colour), where.inside);
}

void Canvas::PlotLine(int x0, int y0, int x1, int y1, std::uint32_t pixel, bool inside) {
  LineWalk walk(x0, y0, x1, y1);
  if (!inside) {
    for (int i = 0; i <= walk.major; ++i, walk.Advance()) PutClipped(walk.px, walk.py, pixel);
    return;
  }
  const std::ptrdiff_t along = walk.along_x + std::ptrdiff_t(walk.along_y) * width();
  const std::ptrdiff_t across = walk.across_x + std::ptrdiff_t(walk.across_y) * width();
  std::uint32_t* p = At(x0, y0);
  if (!keeps_lines_) {
    TileTally tally(*this, x0, y0);
    for (int i = 0; i <= walk.major; ++i) {
      tally.Store(p, walk.px, walk.py, pixel);
      p += along;
      if (walk.Advance()) p += across;
    }
    return;
  }
  // The line's pixels are found and kept first, each asked for from memory
  // as it is found (the frame's sleep has mostly sent them out of the
  // processor's caches), and then stored, without one wait after another.
  KeptLine& kept = kept_[next_kept_];
  next_kept_ = (next_kept_ + 1) % kKeptLines;
  kept.shape = {x0, y0, x1, y1, -1};
  kept.pixels.resize(std::size_t(walk.major) + 1);
  for (KeptPixel& k : kept.pixels) {
    __builtin_prefetch(p, 1);
    k = {std::uint32_t(p - pixels_), std::uint16_t(walk.px), std::uint16_t(walk.py)};
    p += along;
    if (walk.Advance()) p += across;
  }
  TileTally tally(*this, x0, y0);
  for (const KeptPixel& k : kept.pixels) tally.Store(pixels_ + k.at, k.x, k.y, pixel);
}

const Canvas::KeptLine* Canvas::FindKept(const InkIndex::Shape& line) const {
  for (const KeptLine& kept : kept_) {
    if (kept.shape == line) return &kept;
  }
  return nullptr;
}

// White over a line kept: its pixels are known, so only they are looked at.
// They were drawn a frame ago, and the sleep since has mostly sent them out
// of the processor's caches: all are asked for at once, before any is
// looked at, instead of one wait after another.
void Canvas::EraseKept(const KeptLine& line) {
  for (const KeptPixel& k : line.pixels) __builtin_prefetch(pixels_ + k.at, 1);
  TileTally tally(*this, line.shape.x0, line.shape.y0);
  for (const KeptPixel& k : line.pixels) {
    std::uint32_t* p = pixels_ + k.at;
    if (*p != kWhitePixel) tally.Store(p, k.x, k.y, kWhitePixel);
  }
}

// White on the canvas, the line wholly on it. Only pixels that are not white
// change, and they lie in blocks and tiles that count some. So the line is
// looked at a stretch at a time (its pixels within one block, then one tile,
// along the major axis), and only a stretch that meets a tile with something
// in it is walked.
void Canvas::EraseLine(int x0, int y0, int x1, int y1) {
  // Most erases lie wholly where nothing is drawn.
  const int left = std::min(x0, x1), top = std::min(y0, y1);
  const int right = std::max(x0, x1), bottom = std::max(y0, y1);
  if (!ink_.MayHoldInk(left, top, right, bottom)) return ink_.NoteBlank(left, top, right, bottom);
  LineWalk walk(x0, y0, x1, y1);
  for (int i = 0; i <= walk.major;) {
    const int block_end = walk.StretchEnd(i, InkIndex::kInkBlock);
    if (!ink_.StretchMeetsBlockInk(walk, i, block_end)) {
      i = block_end + 1;
      continue;
    }
    while (i <= block_end) {
      const int end = walk.StretchEnd(i, InkIndex::kInkTile);
      if (!ink_.StretchMeetsTileInk(walk, i, end)) {
        i = end + 1;
        continue;
      }
      walk.StartAt(i);
      TileTally tally(*this, walk.px, walk.py);
      for (; i <= end; ++i, walk.Advance()) {
        std::uint32_t* p = At(walk.px, walk.py);
        if (*p != kWhitePixel) tally.Store(p, walk.px, walk.py, kWhitePixel);
      }
    }
  }
}

void Canvas::Circle(float x, float y, float radius, Colour colour) {
  if (colour == kWhite && radius >= 0) {
    // Its pixels lie within the rounded radius of the rounded centre.
    const double rx = radius + 1 / mapping_.per_unit_x();
    const double ry = (radius * mapping_.per_unit_x() + 1) / mapping_.per_unit_y();
    if (ink_.KnownBlank(x - rx, y - ry, x + rx, y + ry)) return;
  }
  DrawCircle(x, y, radius, colour);
}

void Canvas::DrawCircle(float x, float y, float radius, Colour colour) {
  CheckColour(colour);
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius)) Fail("circle not finite");
  if (radius < 0) Fail("negative radius");
  const PixelPoint c = mapping_.ToPixel(x, y);
  const double r = double(radius) * mapping_.per_unit_x();  // true circle: one radius in pixels
  const double reach = RoundHalfUp(r) + 1;
  if (c.x + reach <= 0 || c.y + reach <= 0 || c.x - reach >= width() || c.y - reach >= height()) {
    return;
  }
  if (r > kFar) Fail("circle radius too large");
  const int cx = int(c.x), cy = int(c.y), ry = int(RoundHalfUp(r));
  const PixelRect box{cx - ry, cy - ry, cx + ry + 1, cy + ry + 1};
  const Coverage where = Locate(box);
  if (!where.visible) return;
  const std::uint32_t pixel = SwapRedBlue(colour);
  if (pixel == kWhitePixel) {
    if (where.inside) {
      const InkIndex::Shape circle{cx, cy, 0, 0, r};
      if (ink_.KnownWhite(circle)) return;
      ink_.NoteWhite(circle, box);
    }
    const PixelRect on = Intersect(box, bounds_);
    if (!ink_.MayHoldInk(on.x0, on.y0, on.x1 - 1, on.y1 - 1)) {
      return ink_.NoteBlank(on.x0, on.y0, on.x1 - 1, on.y1 - 1);
    }
    if (ink_.TilesBlank(on.x0, on.y0, on.x1 - 1, on.y1 - 1)) return;
  } else {
    ink_.ForgetBlank(box);
  }
  if (!where.inside) {
    ForEachCirclePixel(cx, cy, r, [&](int px, int py) { PutClipped(px, py, pixel); });
    return;
  }
  PlotCircle(cx, cy, r, pixel);
}

// A circle wholly on the canvas, from its pixels' offsets.
void Canvas::PlotCircle(int cx, int cy, double radius, std::uint32_t pixel) {
  if (radius != circle_radius_) {
    circle_radius_ = radius;
    circle_offsets_.clear();
    ForEachCirclePixel(0, 0, radius, [&](int px, int py) {
      circle_offsets_.push_back({px, py, std::ptrdiff_t(py) * width() + px});
    });
    // Quadrant by quadrant: each mostly in one tile, so the counts go to
    // memory about once a tile.
    std::stable_sort(circle_offsets_.begin(), circle_offsets_.end(),
                     [](const CirclePixel& a, const CirclePixel& b) {
                       return std::pair(a.dy >= 0, a.dx >= 0) < std::pair(b.dy >= 0, b.dx >= 0);
                     });
  }
  std::uint32_t* centre = At(cx, cy);
  for (const CirclePixel& o : circle_offsets_) __builtin_prefetch(centre + o.offset, 1);
  TileTally tally(*this, cx, cy);
  for (const CirclePixel& o : circle_offsets_) {
    tally.Store(centre + o.offset, cx + o.dx, cy + o.dy, pixel);
  }
}

Colour Canvas::ColourAt(int px, int py) const {
  if (!bounds_.Contains(px, py)) return kWhite;
  return SwapRedBlue(pixels_[std::size_t(py) * width() + px]);
}

}  // namespace cvvd
