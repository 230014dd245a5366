#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "canvas/pixel_mapping.h"
#include "canvas/raster.h"

namespace cvvd {

// Where the canvas holds ink (pixels that are not white), known coarsely
// enough to be asked cheaply: counts of inked pixels per tile of kInkTile
// pixels and per block of kInkBlock, a bit per block that counts some, and
// a few rectangles known to be blank, kept in window units as well, so that
// white drawn inside one is seen to change nothing before any of its pixels
// are worked out, and the last few shapes drawn in white, by their pixels.
// White drawn where there is no ink changes nothing, and most erasing is
// just that; white drawn again where it was drawn last, with no ink put
// there since, changes nothing either, and most of the rest is that.
class InkIndex {
 public:
  static constexpr int kInkTile = 16;
  static constexpr int kInkBlock = 64;

  InkIndex(int width, int height, const PixelMapping& mapping);
  // Everything white.
  void Clear();

  // px, py on the canvas.
  int TileOf(int px, int py) const noexcept {
    return int(unsigned(py) / kInkTile) * columns_ + int(unsigned(px) / kInkTile);
  }
  int BlockOf(int px, int py) const noexcept {
    return int(unsigned(py) / kInkBlock) * block_columns_ + int(unsigned(px) / kInkBlock);
  }
  // count more (or, negative, fewer) inked pixels in a tile and its block.
  void Add(int tile, int block, int count) noexcept {
    inked_[std::size_t(tile)] = std::uint16_t(inked_[std::size_t(tile)] + count);
    AddToBlock(block, count);
  }

  // The tiles that hold ink, as rectangles of pixels on the canvas, row by row.
  template <class Visit>
  void ForEachInkedTile(Visit&& visit) const {
    for (std::size_t tile = 0; tile < inked_.size(); ++tile) {
      if (inked_[tile] == 0) continue;
      const int tx = int(tile % std::size_t(columns_)), ty = int(tile / std::size_t(columns_));
      visit(PixelRect{tx * kInkTile, ty * kInkTile, std::min((tx + 1) * kInkTile, width_),
                      std::min((ty + 1) * kInkTile, height_)});
    }
  }

  // Whether a block that meets the rectangle of pixels (on the canvas, both
  // corners included) counts some: false means no ink there at all.
  bool MayHoldInk(int x0, int y0, int x1, int y1) const;
  // Whether every tile that meets the rectangle (on the canvas, both
  // corners included) is all white.
  bool TilesBlank(int x0, int y0, int x1, int y1) const;
  // Whether the pixels i to end of a line wholly on the canvas, all in one
  // cell (tile or block) along its major axis, may meet ink. They lie within
  // a pixel of the true line across it; with slope at most 1, a stretch no
  // longer than a cell meets at most three cells across.
  bool StretchMeetsBlockInk(const LineWalk& walk, int i, int end) const {
    return Meets<kInkBlock>(walk, i, end, block_inked_, block_columns_);
  }
  bool StretchMeetsTileInk(const LineWalk& walk, int i, int end) const {
    return Meets<kInkTile>(walk, i, end, inked_, columns_);
  }

  // Whether one rectangle known blank holds both points (in window units):
  // then so does a line between them.
  bool KnownBlank(double ax, double ay, double bx, double by) const {
    for (const Zone& z : zones_) {
      if (z.Holds(ax, ay) && z.Holds(bx, by)) return true;
    }
    return false;
  }
  // A rectangle known blank around the rectangle of pixels (both corners
  // included), whose blocks hold no ink: grown as far as the empty blocks
  // go, then tile by tile, a block's depth at most. Does nothing when one
  // holds it already.
  void NoteBlank(int x0, int y0, int x1, int y1);
  // Something other than white is about to be drawn over these pixels:
  // forgets what was known blank there.
  void ForgetBlank(const PixelRect& r) {
    for (Zone& z : zones_) {
      if (!Intersect(r, z.pixels).empty()) z = Zone{};
    }
    for (WhiteShape& w : white_) {
      if (!Intersect(r, w.box).empty()) w = WhiteShape{};
    }
  }

  // A shape wholly on the canvas, by its pixels: a line's two ends, or a
  // circle's centre and radius (in pixels).
  struct Shape {
    int x0, y0, x1, y1;
    double radius;  // -1 for a line
    bool operator==(const Shape& o) const {
      return (x0 == o.x0) & (y0 == o.y0) & (x1 == o.x1) & (y1 == o.y1) & (radius == o.radius);
    }
  };
  // Whether every pixel of the shape is white: it was drawn in white, and
  // nothing else was drawn over its box since.
  bool KnownWhite(const Shape& shape) const {
    bool known = false;  // looked for in all of them: which one holds it is hard to guess
    for (const WhiteShape& w : white_) known |= w.shape == shape;
    return known;
  }
  // The shape's pixels, within box, are all white now.
  void NoteWhite(const Shape& shape, const PixelRect& box) {
    white_[std::size_t(next_white_)] = {shape, box};
    next_white_ = (next_white_ + 1) % kWhiteShapes;
  }

 private:
  template <int kCell, class Counts>
  bool Meets(const LineWalk& walk, int i, int end, const Counts& ink, int columns) const {
    const double minor_limit = (walk.x_major ? height_ : width_) - 1;
    const double from = walk.MinorAt(i), to = walk.MinorAt(end);
    const auto lo = unsigned(std::max(std::min(from, to) - 1, 0.0)) / unsigned(kCell);
    const auto hi = unsigned(std::min(std::max(from, to) + 1, minor_limit)) / unsigned(kCell);
    const std::size_t along = walk.x_major ? 1 : std::size_t(columns);
    const std::size_t across = walk.x_major ? std::size_t(columns) : 1;
    const auto* cells = &ink[unsigned(walk.MajorAt(i)) / unsigned(kCell) * along];
    return (cells[lo * across] | cells[std::min(lo + 1, hi) * across] | cells[hi * across]) != 0;
  }
  void AddToBlock(int block, int count) noexcept {
    std::int32_t& inked = block_inked_[std::size_t(block)];
    const bool was = inked != 0;
    inked += count;
    if (was != (inked != 0)) {
      const int row = block / block_columns_, column = block % block_columns_;
      block_bits_[std::size_t(row) * std::size_t(block_words_) + std::size_t(column / 64)] ^=
          std::uint64_t(1) << (column % 64);
    }
  }

  // A rectangle known blank. A pixel takes the points within half a pixel
  // of its centre; the zone's units keep to the centres of its pixels, so
  // rounding cannot move a point inside them out of its pixels.
  struct Zone {
    PixelRect pixels;  // empty when unused
    double x0 = 1, y0 = 1, x1 = 0, y1 = 0;
    bool Holds(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
  };
  static constexpr int kZones = 4;

  PixelMapping mapping_;
  int width_, height_;
  int columns_;                            // tiles in a row
  std::vector<std::uint16_t> inked_;       // inked pixels, per tile
  int block_columns_;                      // blocks in a row
  std::vector<std::int32_t> block_inked_;  // and per block
  // A bit for each block that counts some, row by row of blocks, so that a
  // rectangle of blocks is looked at a row at a time.
  int block_words_;  // 64-bit words to a row
  std::vector<std::uint64_t> block_bits_;
  std::array<Zone, kZones> zones_;
  int next_zone_ = 0;
  // Shapes known white: the animation erases eight a step, each mostly
  // where the step before erased it.
  struct WhiteShape {
    Shape shape{0, 0, 0, 0, -2};  // unused: no shape has this radius
    PixelRect box;
  };
  static constexpr int kWhiteShapes = 8;
  std::array<WhiteShape, kWhiteShapes> white_;
  int next_white_ = 0;
};

}  // namespace cvvd
