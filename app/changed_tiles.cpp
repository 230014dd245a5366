#include "app/changed_tiles.h"

#include <algorithm>
#include <bit>

namespace cvvd {

namespace {
constexpr int kTile = ChangedTiles::kPresentTile;
}

ChangedTiles::ChangedTiles(int width, int height)
    : bounds_{0, 0, width, height},
      columns_((width + kTile - 1) / kTile),
      marked_((std::size_t(columns_) * ((height + kTile - 1) / kTile) + 63) / 64, 0) {}

void ChangedTiles::MarkAll() {
  const std::size_t tiles = std::size_t(columns_) * ((bounds_.y1 + kTile - 1) / kTile);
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

PixelRect ChangedTiles::TileRect(int tile) const {
  const int x0 = tile % columns_ * kTile, y0 = tile / columns_ * kTile;
  return Intersect({x0, y0, x0 + kTile, y0 + kTile}, bounds_);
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
  for (PixelRect& r : rects_) r = Intersect(r, bounds_);
  return rects_;
}

}  // namespace cvvd
