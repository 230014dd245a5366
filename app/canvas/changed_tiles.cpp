#include "canvas/changed_tiles.h"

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
  runs_.clear();
  runs_listed_ = true;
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
  runs_listed_ = false;
  return list_;
}

const std::vector<PixelRect>& ChangedTiles::Runs() {
  tiles();
  if (runs_listed_) return runs_;
  runs_.clear();
  for (std::size_t i = 0; i < list_.size();) {
    const int row = list_[i] / columns_, first = list_[i] % columns_;
    std::size_t end = i + 1;
    while (end < list_.size() && list_[end] == list_[end - 1] + 1 && list_[end] / columns_ == row) {
      ++end;
    }
    const int last = first + int(end - i) - 1;
    runs_.push_back(
        Intersect({first * kTile, row * kTile, (last + 1) * kTile, (row + 1) * kTile}, bounds_));
    i = end;
  }
  runs_listed_ = true;
  return runs_;
}

const std::vector<PixelRect>& ChangedTiles::Rects() {
  rects_.clear();
  open_.clear();
  // A run under one that ends just above it with the same span extends it
  // downwards. The rectangles that reach the row above are kept in order
  // of their left edges, as the row's runs come, so the two are matched in
  // one walk along both.
  int row_top = -1;
  std::size_t j = 0;
  for (const PixelRect& run : Runs()) {
    if (run.y0 != row_top) {
      if (row_top >= 0 && run.y0 == row_top + kTile) {
        open_.swap(next_open_);
      } else {
        open_.clear();  // a row with no changes between: nothing reaches it
      }
      next_open_.clear();
      row_top = run.y0, j = 0;
    }
    while (j < open_.size() && rects_[open_[j]].x0 < run.x0) ++j;
    if (j < open_.size() && rects_[open_[j]].x0 == run.x0 && rects_[open_[j]].x1 == run.x1) {
      rects_[open_[j]].y1 = run.y1;
      next_open_.push_back(open_[j++]);
    } else {
      next_open_.push_back(rects_.size());
      rects_.push_back(run);
    }
  }
  // Then each into one of the few kept just before it when their union
  // shows few pixels more than the two apart; a few passes find nearly
  // every such pair, for neighbours come close together in the list.
  for (int pass = 0; pass < 3; ++pass) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rects_.size(); ++i) {
      bool merged = false;
      for (std::size_t k = kept; k > 0 && kept - k < kMergeReach && !merged; --k) {
        PixelRect& into = rects_[k - 1];
        const PixelRect u = Union(into, rects_[i]);
        if (u.area() - into.area() - rects_[i].area() <= kMergeSlack) {
          into = u;
          merged = true;
        }
      }
      if (!merged) rects_[kept++] = rects_[i];
    }
    if (kept == rects_.size()) break;
    rects_.resize(kept);
  }
  return rects_;
}

}  // namespace cvvd
