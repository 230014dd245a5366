#include "app/canvas.h"

#include <algorithm>
#include <bit>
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
        across_y(x_major ? minor_step : 0) {
    StartAt(0);
  }
  // Puts the walk at pixel i.
  void StartAt(int i) {
    numerator = major + 2 * std::int64_t(i) * minor;
    const std::int64_t k = major == 0 ? 0 : numerator / (2 * std::int64_t(major));
    next = (k + 1) * 2 * std::int64_t(major);
    const int at = major0 + major_step * i, m = minor0 + minor_step * int(k);
    px = x_major ? at : m;
    py = x_major ? m : at;
  }
  // On to the next pixel; true when the minor coordinate stepped too.
  bool Advance() {
    px += along_x, py += along_y;
    numerator += 2 * std::int64_t(minor);
    if (numerator < next) return false;
    next += 2 * std::int64_t(major), px += across_x, py += across_y;
    return true;
  }

  const bool x_major;
  const int major, minor, major_step, minor_step, major0, minor0;
  // Steps along the two axes of the canvas for one step along each of the line's.
  const int along_x, along_y, across_x, across_y;
  // The walk's state: the pixel, and major + 2 i minor against the next
  // multiple of 2 major, where the minor coordinate steps.
  int px = 0, py = 0;
  std::int64_t numerator = 0, next = 0;
};

}  // namespace

PixelPoint PixelMapping::ToPixel(float x, float y) const {
  return {Round((double(x) + 60) * per_unit_x_), Round((double(y) + 30) * per_unit_y_)};
}

UnitPoint PixelMapping::ToUnits(int px, int py) const {
  return {static_cast<float>(px / per_unit_x_ - 60), static_cast<float>(py / per_unit_y_ - 30)};
}

int PixelMapping::Scaled(int pixels_at_96) const {
  return int(Round(pixels_at_96 * dpi_ / 96));
}

PixelRect Union(const PixelRect& a, const PixelRect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

ChangedTiles::ChangedTiles(int width, int height)
    : width_(width),
      height_(height),
      columns_((width + kTile - 1) / kTile),
      marked_((std::size_t(columns_) * ((height + kTile - 1) / kTile) + 63) / 64, 0) {}

void ChangedTiles::MarkAll() {
  const std::size_t tiles = std::size_t(columns_) * ((height_ + kTile - 1) / kTile);
  std::fill(marked_.begin(), marked_.end(), ~std::uint64_t(0));
  if (tiles % 64 != 0) marked_.back() = (std::uint64_t(1) << (tiles % 64)) - 1;
  state_ = State::kMarked;
}

void ChangedTiles::Clear() {
  if (state_ != State::kNone) std::fill(marked_.begin(), marked_.end(), 0);
  state_ = State::kNone;
  list_.clear();
}

const std::vector<int>& ChangedTiles::tiles() {
  if (state_ != State::kMarked) return list_;
  list_.clear();
  for (std::size_t w = 0; w < marked_.size(); ++w) {
    for (std::uint64_t bits = marked_[w]; bits != 0; bits &= bits - 1) {
      list_.push_back(int(w * 64) + std::countr_zero(bits));
    }
  }
  state_ = State::kListed;
  return list_;
}

const std::vector<PixelRect>& ChangedTiles::Rects() {
  rects_.clear();
  tiles();
  // Runs of tiles along each tile row; a run under one of the same span
  // in the row above extends that rectangle downwards.
  std::size_t row_start = 0;  // first rectangle of the row above
  for (std::size_t i = 0; i < list_.size();) {
    const int row = list_[i] / columns_;
    const int first = list_[i] % columns_;
    int last = first;
    while (i + 1 < list_.size() && list_[i + 1] == list_[i] + 1 && list_[i + 1] / columns_ == row) {
      ++i, ++last;
    }
    ++i;
    const PixelRect run{first * kTile, row * kTile, (last + 1) * kTile, (row + 1) * kTile};
    if (!rects_.empty() && rects_.back().y1 < run.y0) row_start = rects_.size();
    bool extended = false;
    for (std::size_t k = row_start; k < rects_.size() && !extended; ++k) {
      PixelRect& r = rects_[k];
      if (r.y1 == run.y0 && r.x0 == run.x0 && r.x1 == run.x1) r.y1 = run.y1, extended = true;
    }
    if (!extended) rects_.push_back(run);
  }
  // Then each into an earlier one when their union shows few pixels more
  // than the two apart; a few passes find nearly every such pair.
  for (int pass = 0; pass < 3; ++pass) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rects_.size(); ++i) {
      bool merged = false;
      for (std::size_t k = 0; k < kept && !merged; ++k) {
        const PixelRect u = Union(rects_[k], rects_[i]);
        if (u.area() - rects_[k].area() - rects_[i].area() <= kMergeSlack) {
          rects_[k] = u;
          merged = true;
        }
      }
      if (!merged) rects_[kept++] = rects_[i];
    }
    if (kept == rects_.size()) break;
    rects_.resize(kept);
  }
  for (PixelRect& r : rects_) r.x1 = std::min(r.x1, width_), r.y1 = std::min(r.y1, height_);
  return rects_;
}

Canvas::Canvas(int width, int height, const PixelMapping& mapping)
    : mapping_(mapping),
      width_(width),
      height_(height),
      columns_((width + kTile - 1) / kTile),
      pixels_(std::size_t(width) * height, kWhitePixel),
      inked_(std::size_t(columns_) * ((height + kTile - 1) / kTile), 0),
      block_columns_((width + kBlock - 1) / kBlock),
      block_inked_(std::size_t(block_columns_) * ((height + kBlock - 1) / kBlock), 0),
      block_words_((block_columns_ + 63) / 64),
      block_bits_(std::size_t(block_words_) * ((height + kBlock - 1) / kBlock), 0),
      changed_(width, height) {}

Canvas::Coverage Canvas::Locate(const PixelRect& r) const {
  const PixelRect on{std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, width_),
                     std::min(r.y1, height_)};
  if (on.empty()) return {false, false};
  return {true, on.x0 == r.x0 && on.y0 == r.y0 && on.x1 == r.x1 && on.y1 == r.y1};
}

bool Canvas::TilesWhite(int x0, int y0, int x1, int y1) const {
  for (int ty = y0 / kTile; ty <= y1 / kTile; ++ty) {
    for (int tx = x0 / kTile; tx <= x1 / kTile; ++tx) {
      if (inked_[std::size_t(ty) * columns_ + tx] != 0) return false;
    }
  }
  return true;
}

bool Canvas::BlocksInked(int x0, int y0, int x1, int y1) const {
  const unsigned bx0 = unsigned(x0) / kBlock, bx1 = unsigned(x1) / kBlock;
  const unsigned w0 = bx0 / 64, w1 = bx1 / 64;
  for (unsigned row = unsigned(y0) / kBlock; row <= unsigned(y1) / kBlock; ++row) {
    const std::uint64_t* words = &block_bits_[std::size_t(row) * unsigned(block_words_)];
    for (unsigned w = w0; w <= w1; ++w) {
      // The bits of columns bx0 to bx1 that fall in word w.
      const unsigned from = w == w0 ? bx0 % 64 : 0, to = w == w1 ? bx1 % 64 : 63;
      const std::uint64_t mask = (~std::uint64_t(0) >> (63 - to)) & (~std::uint64_t(0) << from);
      if ((words[w] & mask) != 0) return true;
    }
  }
  return false;
}

void Canvas::MakeWhiteZone(int x0, int y0, int x1, int y1) {
  for (const WhiteZone& z : zones_) {
    if (x0 >= z.pixels.x0 && y0 >= z.pixels.y0 && x1 < z.pixels.x1 && y1 < z.pixels.y1) return;
  }
  // Block by block on every side while the blocks there are empty...
  const int last_column = block_columns_ - 1, last_row = (height_ - 1) / kBlock;
  int bx0 = x0 / kBlock, by0 = y0 / kBlock, bx1 = x1 / kBlock, by1 = y1 / kBlock;
  const auto empty = [&](int cx0, int cy0, int cx1, int cy1) {
    return !BlocksInked(cx0 * kBlock, cy0 * kBlock, cx1 * kBlock, cy1 * kBlock);
  };
  for (bool grew = true; grew;) {
    grew = false;
    if (bx0 > 0 && empty(bx0 - 1, by0, bx0 - 1, by1)) --bx0, grew = true;
    if (bx1 < last_column && empty(bx1 + 1, by0, bx1 + 1, by1)) ++bx1, grew = true;
    if (by0 > 0 && empty(bx0, by0 - 1, bx1, by0 - 1)) --by0, grew = true;
    if (by1 < last_row && empty(bx0, by1 + 1, bx1, by1 + 1)) ++by1, grew = true;
  }
  PixelRect r{bx0 * kBlock, by0 * kBlock, std::min((bx1 + 1) * kBlock, width_),
              std::min((by1 + 1) * kBlock, height_)};
  // ...then tile by tile into the blocks beyond, a block's depth at most.
  for (int n = 1; n < kBlock / kTile; ++n) {
    if (r.x0 > 0 && TilesWhite(r.x0 - kTile, r.y0, r.x0 - kTile, r.y1 - 1)) r.x0 -= kTile;
    if (r.x1 < width_ && TilesWhite(r.x1, r.y0, r.x1, r.y1 - 1)) {
      r.x1 = std::min(r.x1 + kTile, width_);
    }
    if (r.y0 > 0 && TilesWhite(r.x0, r.y0 - kTile, r.x1 - 1, r.y0 - kTile)) r.y0 -= kTile;
    if (r.y1 < height_ && TilesWhite(r.x0, r.y1, r.x1 - 1, r.y1)) {
      r.y1 = std::min(r.y1 + kTile, height_);
    }
  }
  WhiteZone& z = zones_[std::size_t(next_zone_)];
  next_zone_ = (next_zone_ + 1) % kZones;
  z.pixels = r;
  // A pixel takes the points within half a pixel of its centre; the zone's
  // units keep to the centres of its pixels.
  const UnitPoint first = mapping_.ToUnits(r.x0, r.y0), last = mapping_.ToUnits(r.x1 - 1, r.y1 - 1);
  z.x0 = first.x, z.y0 = first.y, z.x1 = last.x, z.y1 = last.y;
}

void Canvas::Inking(const PixelRect& r) {
  for (WhiteZone& z : zones_) {
    if (r.x0 < z.pixels.x1 && z.pixels.x0 < r.x1 && r.y0 < z.pixels.y1 && z.pixels.y0 < r.y1) {
      z = WhiteZone{};
    }
  }
}

void Canvas::Cls() {
  std::fill(pixels_.begin(), pixels_.end(), kWhitePixel);
  std::fill(inked_.begin(), inked_.end(), 0);
  std::fill(block_inked_.begin(), block_inked_.end(), 0);
  std::fill(block_bits_.begin(), block_bits_.end(), 0);
  changed_.MarkAll();
}

void Canvas::PSet(float x, float y, Colour colour) {
  CheckColour(colour);
  if (!std::isfinite(x) || !std::isfinite(y)) Fail("point not finite");
  const PixelPoint p = mapping_.ToPixel(x, y);
  if (p.x < 0 || p.y < 0 || p.x >= width_ || p.y >= height_) return;
  const int px = int(p.x), py = int(p.y);
  if (colour != kWhite) Inking({px, py, px + 1, py + 1});
  Put(px, py, SwapRedBlue(colour));
}

void Canvas::Line(float x1, float y1, float x2, float y2, Colour colour) {
  if (colour == kWhite && InWhiteZone(x1, y1, x2, y2)) return;  // most erasing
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
  if (colour == kWhite && where.inside) return EraseLine(ax, ay, bx, by);
  if (colour != kWhite) Inking(box);
  PlotLine(ax, ay, bx, by, SwapRedBlue(colour), where.inside);
}

void Canvas::PlotLine(int x0, int y0, int x1, int y1, std::uint32_t pixel, bool inside) {
  LineWalk walk(x0, y0, x1, y1);
  if (!inside) {
    for (int i = 0; i <= walk.major; ++i, walk.Advance()) PutClipped(walk.px, walk.py, pixel);
    return;
  }
  const std::ptrdiff_t along = walk.along_x + std::ptrdiff_t(walk.along_y) * width_;
  const std::ptrdiff_t across = walk.across_x + std::ptrdiff_t(walk.across_y) * width_;
  std::uint32_t* p = &pixels_[std::size_t(y0) * width_ + x0];
  TileTally tally(*this, x0, y0);
  for (int i = 0; i <= walk.major; ++i) {
    tally.Store(p, walk.px, walk.py, pixel);
    p += along;
    if (walk.Advance()) p += across;
  }
}

// White on the canvas, the line wholly on it. Only pixels that are not white
// change, and they lie in blocks and tiles that count some. So the line is
// looked at a stretch at a time (its pixels within one block, then one tile,
// along the major axis, which lie within a pixel of the true line across it),
// and only a stretch that meets a tile with something in it is walked.
void Canvas::EraseLine(int x0, int y0, int x1, int y1) {
  // Most erases lie wholly where nothing is drawn.
  const int left = std::min(x0, x1), top = std::min(y0, y1);
  const int right = std::max(x0, x1), bottom = std::max(y0, y1);
  if (!BlocksInked(left, top, right, bottom)) return MakeWhiteZone(left, top, right, bottom);
  LineWalk walk(x0, y0, x1, y1);
  const double minor_limit = (walk.x_major ? height_ : width_) - 1;
  // Pixel i lies round(i * minor / major) steps along the minor axis.
  const double per_pixel = walk.major == 0 ? 0 : double(walk.minor_step) * walk.minor / walk.major;
  // Whether the pixels from i to end meet something in the cells (tiles or
  // blocks) of the given size, counted in ink, columns to a row. A stretch
  // no longer than a cell, with slope at most 1, meets at most three across.
  const auto meets = [&](int i, int end, int size, const auto& ink, int columns) {
    const double from = walk.minor0 + i * per_pixel, to = walk.minor0 + end * per_pixel;
    const auto lo = unsigned(std::max(std::min(from, to) - 1, 0.0)) / unsigned(size);
    const auto hi = unsigned(std::min(std::max(from, to) + 1, minor_limit)) / unsigned(size);
    const std::size_t along = walk.x_major ? 1 : std::size_t(columns);
    const std::size_t across = walk.x_major ? std::size_t(columns) : 1;
    const auto* cells = &ink[unsigned(walk.major0 + walk.major_step * i) / unsigned(size) * along];
    return (cells[lo * across] | cells[std::min(lo + 1, hi) * across] | cells[hi * across]) != 0;
  };
  // The end of the stretch from i to the edge of its cell, or of the line.
  const auto stretch_end = [&](int i, int size) {
    const int at = walk.major0 + walk.major_step * i;
    return std::min(walk.major, i + (walk.major_step > 0 ? size - 1 - at % size : at % size));
  };
  for (int i = 0; i <= walk.major;) {
    const int block_end = stretch_end(i, kBlock);
    if (!meets(i, block_end, kBlock, block_inked_, block_columns_)) {
      i = block_end + 1;
      continue;
    }
    while (i <= block_end) {
      const int end = stretch_end(i, kTile);
      if (!meets(i, end, kTile, inked_, columns_)) {
        i = end + 1;
        continue;
      }
      for (walk.StartAt(i); i <= end; ++i, walk.Advance()) {
        std::uint32_t& p = pixels_[std::size_t(walk.py) * width_ + walk.px];
        if (p == kWhitePixel) continue;
        p = kWhitePixel;
        --inked_[std::size_t(TileOf(walk.px, walk.py))];
        AddToBlock(BlockOf(walk.px, walk.py), -1);
        changed_.Mark(walk.px, walk.py);
      }
    }
  }
}

void Canvas::Circle(float x, float y, float radius, Colour colour) {
  if (colour == kWhite && radius >= 0) {
    // Its pixels lie within the rounded radius of the rounded centre.
    const double rx = radius + 1 / mapping_.per_unit_x();
    const double ry = (radius * mapping_.per_unit_x() + 1) / mapping_.per_unit_y();
    if (InWhiteZone(x - rx, y - ry, x + rx, y + ry)) return;
  }
  CheckColour(colour);
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius)) Fail("circle not finite");
  if (radius < 0) Fail("negative radius");
  const PixelPoint c = mapping_.ToPixel(x, y);
  const double r = double(radius) * mapping_.per_unit_x();  // true circle: one radius in pixels
  const double reach = Round(r) + 1;
  if (c.x + reach <= 0 || c.y + reach <= 0 || c.x - reach >= width_ || c.y - reach >= height_) {
    return;
  }
  if (r > kFar) Fail("circle radius too large");
  const int cx = int(c.x), cy = int(c.y), ry = int(Round(r));
  const PixelRect box{cx - ry, cy - ry, cx + ry + 1, cy + ry + 1};
  const Coverage where = Locate(box);
  if (!where.visible) return;
  const std::uint32_t pixel = SwapRedBlue(colour);
  if (pixel == kWhitePixel) {
    const int x0 = std::max(cx - ry, 0), y0 = std::max(cy - ry, 0);
    const int x1 = std::min(cx + ry, width_ - 1), y1 = std::min(cy + ry, height_ - 1);
    if (!BlocksInked(x0, y0, x1, y1)) return MakeWhiteZone(x0, y0, x1, y1);
    if (TilesWhite(x0, y0, x1, y1)) return;
  } else {
    Inking(box);
  }
  if (!where.inside) {
    ForEachCirclePixel(cx, cy, r, [&](int px, int py) { PutClipped(px, py, pixel); });
    return;
  }
  // The program draws every circle with one radius: keep its pixels as
  // offsets from the centre.
  if (r != circle_radius_) {
    circle_radius_ = r;
    circle_offsets_.clear();
    ForEachCirclePixel(0, 0, r, [&](int px, int py) {
      circle_offsets_.push_back({px, py, std::ptrdiff_t(py) * width_ + px});
    });
    // Quadrant by quadrant: each mostly in one tile, so the counts go to
    // memory about once a tile.
    std::stable_sort(circle_offsets_.begin(), circle_offsets_.end(),
                     [](const CirclePixel& a, const CirclePixel& b) {
                       return std::pair(a.dy >= 0, a.dx >= 0) < std::pair(b.dy >= 0, b.dx >= 0);
                     });
  }
  std::uint32_t* centre = &pixels_[std::size_t(cy) * width_ + cx];
  TileTally tally(*this, cx, cy);
  for (const CirclePixel& o : circle_offsets_) {
    tally.Store(centre + o.offset, cx + o.dx, cy + o.dy, pixel);
  }
}

Colour Canvas::ColourAt(int px, int py) const {
  if (px < 0 || py < 0 || px >= width_ || py >= height_) return kWhite;
  return SwapRedBlue(pixels_[std::size_t(py) * width_ + px]);
}

}  // namespace cvvd
