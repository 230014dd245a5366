#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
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
  PixelPoint ToPixel(float x, float y) const;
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

// Half-open pixel rectangle [x0, x1) x [y0, y1).
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  long area() const { return empty() ? 0 : long(x1 - x0) * (y1 - y0); }
};
PixelRect Union(const PixelRect& a, const PixelRect& b);

// The canvas in square tiles of kTile pixels: which ones changed since the
// last frame, handed out as a few rectangles that cover them.
class ChangedTiles {
 public:
  static constexpr int kTile = 8;
  // Two rectangles are shown as one when that shows at most this many
  // pixels more: each rectangle shown has a cost of its own.
  static constexpr long kMergeSlack = 512;

  ChangedTiles(int width, int height);
  // Marks the tile of a pixel on the canvas.
  void Mark(int px, int py) {
    const std::size_t tile = std::size_t(unsigned(py) / kTile) * columns_ + unsigned(px) / kTile;
    marked_[tile / 64] |= std::uint64_t(1) << (tile % 64);
    state_ = State::kMarked;
  }
  void MarkAll();
  void Clear();
  bool empty() const { return state_ == State::kNone; }
  // The changed tiles, by number: row by row, kTile pixels square. Listed
  // once for all the calls between two marks.
  const std::vector<int>& tiles();
  int columns() const { return columns_; }
  // Rectangles, clipped to the canvas, that cover every changed tile.
  const std::vector<PixelRect>& Rects();

 private:
  int width_, height_, columns_;
  std::vector<std::uint64_t> marked_;  // a bit a tile, by number
  // Whether any tile is marked, and whether list_ lists them all.
  enum class State : std::uint8_t { kNone, kMarked, kListed };
  State state_ = State::kNone;
  std::vector<int> list_;
  std::vector<PixelRect> rects_;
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
//  - points round to pixels through the canvas's PixelMapping;
//  - lines are integer Bresenham, both end pixels drawn, a zero-length line one pixel;
//  - circles are true circles on the screen with the radius in horizontal units
//    (radius 1 is 25/3 pixels at 96 dpi), midpoint algorithm, each pixel drawn once;
//  - lines are one pixel wide at every density;
//  - whatever falls outside the canvas is dropped;
//  - a non-finite coordinate, a negative or absurdly large radius or a colour
//    above 0xFFFFFF is a drawing failure (a Fault).
// It counts, for every tile and every block of tiles, the pixels that are not
// white, so white drawn where there are none (most erasing) costs a look at a
// few blocks or tiles, not a walk over its pixels, and mostly not even that:
// white that falls in a part it knows to be blank returns at once. It keeps
// track of the tiles where a pixel changed.
class Canvas final : public Surface {
 public:
  // At 96 dpi, covers everything the program draws: the curve's right end at
  // x = 55 and its baseline at y = 68, plus a circle's radius, with room to
  // spare. At other densities it covers the same part of the plane.
  static constexpr int kWidth = 1000;
  static constexpr int kHeight = 700;
  static int WidthAt(const PixelMapping& mapping) { return mapping.Scaled(kWidth); }
  static int HeightAt(const PixelMapping& mapping) { return mapping.Scaled(kHeight); }

  explicit Canvas(const PixelMapping& mapping = PixelMapping())
      : Canvas(WidthAt(mapping), HeightAt(mapping), mapping) {}
  Canvas(int width, int height, const PixelMapping& mapping = PixelMapping());

  const PixelMapping& mapping() const { return mapping_; }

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

  // What changed since the last ClearChanged.
  ChangedTiles& changed() { return changed_; }
  void ClearChanged() { changed_.Clear(); }

 private:
  // Tiles over which the canvas counts the pixels that are not white.
  static constexpr int kTile = 16;

  // Where a shape's bounding box lies: partly on the canvas (visible), and
  // wholly on it (inside, so its pixels need no clipping).
  struct Coverage {
    bool visible;
    bool inside;
  };
  Coverage Locate(const PixelRect& r) const;
  void EraseLine(int x0, int y0, int x1, int y1);
  void PlotLine(int x0, int y0, int x1, int y1, std::uint32_t pixel, bool inside);
  // Whether every tile that meets the rectangle (on the canvas, both corners
  // included) is all white.
  bool TilesWhite(int x0, int y0, int x1, int y1) const;
  // Blocks of kBlock pixels square, kBlock / kTile tiles a side, over which
  // the same count is kept: a long erase looks at its blocks first.
  static constexpr int kBlock = 64;
  // px, py on the canvas.
  int TileOf(int px, int py) const {
    return int(unsigned(py) / kTile) * columns_ + int(unsigned(px) / kTile);
  }
  int BlockOf(int px, int py) const {
    return int(unsigned(py) / kBlock) * block_columns_ + int(unsigned(px) / kBlock);
  }
  void Put(int px, int py, std::uint32_t pixel) {
    TileTally tally(*this, px, py);
    tally.Store(&pixels_[std::size_t(py) * width_ + px], px, py, pixel);
  }
  // Stores pixels one after another, keeping the count and the change mark
  // of the tile they are in in registers until the tile changes.
  class TileTally {
   public:
    TileTally(Canvas& canvas, int px, int py)
        : canvas_(canvas), tile_(canvas.TileOf(px, py)), block_(canvas.BlockOf(px, py)) {}
    ~TileTally() { Flush(); }
    TileTally(const TileTally&) = delete;
    TileTally& operator=(const TileTally&) = delete;
    // p is the pixel at px, py.
    void Store(std::uint32_t* p, int px, int py, std::uint32_t pixel) {
      const int tile = canvas_.TileOf(px, py);
      if (tile != tile_) Flush(), tile_ = tile, block_ = canvas_.BlockOf(px, py);
      const std::uint32_t old = *p;
      *p = pixel;
      inked_ += int(pixel != kWhitePixel) - int(old != kWhitePixel);
      if (old != pixel) canvas_.changed_.Mark(px, py);
    }

   private:
    void Flush() {
      if (inked_ == 0) return;
      canvas_.inked_[std::size_t(tile_)] += inked_;
      canvas_.AddToBlock(block_, inked_);
      inked_ = 0;
    }
    Canvas& canvas_;
    int tile_;
    int block_;
    int inked_ = 0;
  };
  void PutClipped(int px, int py, std::uint32_t pixel) {
    if (px >= 0 && py >= 0 && px < width_ && py < height_) Put(px, py, pixel);
  }

  static constexpr std::uint32_t kWhitePixel = SwapRedBlue(kWhite);

  PixelMapping mapping_;
  int width_;
  int height_;
  int columns_;  // tiles in a row
  std::vector<std::uint32_t> pixels_;
  std::vector<std::uint16_t> inked_;  // pixels not white, per tile
  int block_columns_;
  std::vector<std::int32_t> block_inked_;  // and per block
  // A bit for each block that counts some, row by row of blocks, so that a
  // rectangle of blocks is looked at a row at a time.
  int block_words_;  // 64-bit words to a row
  std::vector<std::uint64_t> block_bits_;
  void AddToBlock(int block, int count) {
    std::int32_t& inked = block_inked_[std::size_t(block)];
    const bool was = inked != 0;
    inked += count;
    if (was != (inked != 0)) {
      const int row = block / block_columns_, column = block % block_columns_;
      block_bits_[std::size_t(row) * std::size_t(block_words_) + std::size_t(column / 64)] ^=
          std::uint64_t(1) << (column % 64);
    }
  }
  // Whether any block that meets the rectangle of pixels (on the canvas, both
  // corners included) counts some.
  bool BlocksInked(int x0, int y0, int x1, int y1) const;
  // Rectangles of the canvas known to hold only white, in window units as
  // well as pixels: white drawn wholly inside one changes nothing, and the
  // units alone show that, with no pixel arithmetic. One is made where white
  // finds its blocks empty, grown as far as the emptiness goes, and forgotten
  // when anything but white is drawn over it.
  struct WhiteZone {
    PixelRect pixels;  // empty when unused
    // The units whose pixels lie inside, half a pixel in from its edges:
    // rounding can move a point less than that.
    double x0 = 1, y0 = 1, x1 = 0, y1 = 0;
    bool Holds(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
  };
  static constexpr int kZones = 4;
  std::array<WhiteZone, kZones> zones_;
  int next_zone_ = 0;
  // Whether one zone holds both points (a line between them lies inside).
  bool InWhiteZone(double ax, double ay, double bx, double by) const {
    for (const WhiteZone& z : zones_) {
      if (z.Holds(ax, ay) && z.Holds(bx, by)) return true;
    }
    return false;
  }
  // A zone for empty blocks that hold the rectangle of pixels (both corners
  // included), unless one holds it already.
  void MakeWhiteZone(int x0, int y0, int x1, int y1);
  // Forgets the zones that meet the rectangle, about to be drawn on.
  void Inking(const PixelRect& r);
  ChangedTiles changed_;
  double circle_radius_ = -1;
  struct CirclePixel {
    int dx, dy;
    std::ptrdiff_t offset;  // from the centre, in the pixel array
  };
  std::vector<CirclePixel> circle_offsets_;
};

}  // namespace cvvd
