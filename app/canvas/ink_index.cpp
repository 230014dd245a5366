/*
 * Keeps ink counts per tile and a bit per block, and answers from them whether a box of pixels is
 * blank. MayHoldInk gives the coarse answer from the block bits, TilesBlank the finer one from the
 * tile counts. NoteBlank uses both to grow a blank box into a larger rectangle, which it remembers
 * as a zone in pixels and in units.
 */
#include "canvas/ink_index.h"

namespace cvvd {

namespace {
constexpr int kTile = InkIndex::kInkTile;
constexpr int kBlock = InkIndex::kInkBlock;
}  // namespace

InkIndex::InkIndex(int width, int height, const PixelMapping& mapping)
    : mapping_(mapping),
      width_(width),
      height_(height),
      columns_((width + kTile - 1) / kTile),
      inked_(std::size_t(columns_) * ((height + kTile - 1) / kTile), 0),
      block_columns_((width + kBlock - 1) / kBlock),
      block_inked_(std::size_t(block_columns_) * ((height + kBlock - 1) / kBlock), 0),
      block_words_((block_columns_ + 63) / 64),
      block_bits_(std::size_t(block_words_) * ((height + kBlock - 1) / kBlock), 0) {}

void InkIndex::Clear() {
  // What was known blank stays blank.
  std::fill(inked_.begin(), inked_.end(), 0);
  std::fill(block_inked_.begin(), block_inked_.end(), 0);
  std::fill(block_bits_.begin(), block_bits_.end(), 0);
}

// Both corners are inclusive and must lie on the canvas, since nothing is clipped here.
bool InkIndex::TilesBlank(int x0, int y0, int x1, int y1) const {
  for (int ty = y0 / kTile; ty <= y1 / kTile; ++ty) {
    for (int tx = x0 / kTile; tx <= x1 / kTile; ++tx) {
      if (inked_[std::size_t(ty) * columns_ + tx] != 0) return false;
    }
  }
  return true;
}

// True may be a false alarm, as one bit stands for a whole block; false means no block under the
// box has its bit set.
bool InkIndex::MayHoldInk(int x0, int y0, int x1, int y1) const {
  const unsigned bx0 = unsigned(x0) / kBlock, bx1 = unsigned(x1) / kBlock;
  const unsigned w0 = bx0 / 64, w1 = bx1 / 64;
  for (unsigned row = unsigned(y0) / kBlock; row <= unsigned(y1) / kBlock; ++row) {
    const std::uint64_t* words = &block_bits_[std::size_t(row) * unsigned(block_words_)];
    for (unsigned w = w0; w <= w1; ++w) {
      // The bits of columns bx0 to bx1 that fall in word w.
      const unsigned from = w == w0 ? bx0 % 64 : 0, to = w == w1 ? bx1 % 64 : 63;
      // Columns 3 to 5 give 0x3F & ~0x07 = 0x38. Both shifts stay within 0 to 63, so neither is
      // undefined.
      const std::uint64_t mask = (~std::uint64_t(0) >> (63 - to)) & (~std::uint64_t(0) << from);
      if ((words[w] & mask) != 0) return true;
    }
  }
  return false;
}

// The blocks under the box are taken as blank without a look, so the caller must know that
// already.
void InkIndex::NoteBlank(int x0, int y0, int x1, int y1) {
  for (const Zone& z : zones_) {
    if (x0 >= z.pixels.x0 && y0 >= z.pixels.y0 && x1 < z.pixels.x1 && y1 < z.pixels.y1) return;
  }
  // Block by block on every side while the blocks there are empty...
  const int last_column = block_columns_ - 1, last_row = (height_ - 1) / kBlock;
  int bx0 = x0 / kBlock, by0 = y0 / kBlock, bx1 = x1 / kBlock, by1 = y1 / kBlock;
  const auto empty = [&](int cx0, int cy0, int cx1, int cy1) {
    return !MayHoldInk(cx0 * kBlock, cy0 * kBlock, cx1 * kBlock, cy1 * kBlock);
  };
  // Growing one side lengthens the strips tested for the others, so passes repeat until no side
  // moves.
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
    if (r.x0 > 0 && TilesBlank(r.x0 - kTile, r.y0, r.x0 - kTile, r.y1 - 1)) r.x0 -= kTile;
    if (r.x1 < width_ && TilesBlank(r.x1, r.y0, r.x1, r.y1 - 1)) {
      r.x1 = std::min(r.x1 + kTile, width_);
    }
    if (r.y0 > 0 && TilesBlank(r.x0, r.y0 - kTile, r.x1 - 1, r.y0 - kTile)) r.y0 -= kTile;
    if (r.y1 < height_ && TilesBlank(r.x0, r.y1, r.x1 - 1, r.y1)) {
      r.y1 = std::min(r.y1 + kTile, height_);
    }
  }
  Zone& z = zones_[std::size_t(next_zone_)];
  // The slots are reused in turn, the oldest zone giving way first.
  next_zone_ = (next_zone_ + 1) % kZones;
  z.pixels = r;
  // r's right and bottom edges are exclusive, hence the - 1 to reach the last pixel inside.
  const UnitPoint first = mapping_.ToUnits(r.x0, r.y0), last = mapping_.ToUnits(r.x1 - 1, r.y1 - 1);
  z.x0 = first.x, z.y0 = first.y, z.x1 = last.x, z.y1 = last.y;
}

}  // namespace cvvd
