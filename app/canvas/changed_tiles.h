#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "canvas/pixel_mapping.h"

namespace cvvd {

// The canvas in square tiles of kPresentTile pixels, the grain at which
// changes are shown: which tiles changed since the last frame, handed out as
// a few rectangles that cover them.
class ChangedTiles {
 public:
  static constexpr int kPresentTile = 8;
  // Two rectangles are shown as one when that shows at most this many
  // pixels more: each rectangle shown has a cost of its own.
  static constexpr long kMergeSlack = 512;
  // How many of the rectangles kept last a rectangle may be merged into.
  static constexpr std::size_t kMergeReach = 8;

  ChangedTiles(int width, int height);
  // Marks the tile of a pixel on the canvas.
  void Mark(int px, int py) noexcept {
    const std::size_t tile =
        std::size_t(unsigned(py) / kPresentTile) * columns_ + unsigned(px) / kPresentTile;
    marked_[tile / 64] |= std::uint64_t(1) << (tile % 64);
    state_ = State::kMarked;
  }
  void MarkAll();
  void Clear();
  bool empty() const { return state_ == State::kNone; }
  // The changed tiles, by number: row by row, kPresentTile pixels square.
  // Listed once for all the calls between two marks.
  const std::vector<int>& tiles();
  int columns() const { return columns_; }
  // The changed tiles as runs along each row of tiles, left to right and
  // top to bottom, clipped to the canvas: the pixels to copy, a whole row
  // of a run at once.
  const std::vector<PixelRect>& Runs();
  // Rectangles, clipped to the canvas, that cover every changed tile: the
  // runs, stacked where one lies under another of the same span, then
  // merged with a recent neighbour where that shows few pixels more. Found
  // in time that grows with the runs, not with their square.
  const std::vector<PixelRect>& Rects();

 private:
  PixelRect bounds_;
  int columns_;
  std::vector<std::uint64_t> marked_;  // a bit a tile, by number
  // Whether any tile is marked, and whether list_ lists them all.
  enum class State : std::uint8_t { kNone, kMarked, kListed };
  State state_ = State::kNone;
  std::vector<int> list_;
  std::vector<PixelRect> runs_;
  bool runs_listed_ = false;  // runs_ holds list_'s runs
  std::vector<PixelRect> rects_;
  std::vector<std::size_t> open_, next_open_;  // rectangles reaching the row above
};

}  // namespace cvvd
