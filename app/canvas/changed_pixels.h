#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace cvvd {

// Which pixels changed since the last frame, one by one, each with what it
// held before: a frame of the animation changes a few thousand pixels, spread
// over tiles that hold ten times as many, and a window system that is sent
// only those pixels does far less. A pixel changed and changed back shows no
// change. The list gives up past kMost changes, and the changed tiles tell
// what changed instead.
class ChangedPixels {
 public:
  static constexpr std::size_t kMost = std::size_t(1) << 16;
  // Held by no pixel, whose colours have nothing in their top byte: a pixel
  // noted as holding it counts as changed whatever it holds.
  static constexpr std::uint32_t kNoPixel = 0xFF000000u;

  // The notes' room is taken whole here, left untouched until it is used:
  // a note never allocates, so noting cannot fail, and the stores that note
  // need no way out for a failure (in the page, where every call that may
  // throw from under a destructor goes through the browser's script, that
  // way out costs more than the store).
  explicit ChangedPixels(std::size_t pixels)
      : noted_(new Noted[kMost]), seen_((pixels + 63) / 64, 0) {}

  // The pixel at offset at (py * width + px) is about to change, and holds
  // before. Noted as it comes, twice or more for a pixel changed again: the
  // stores that change pixels are many and must stay cheap.
  void Note(std::uint32_t at, std::uint32_t before) noexcept {
    if (count_ < kMost) {
      noted_[count_++] = {at, before};
    } else {
      lost_ = true;
    }
  }
  // Nothing changed since.
  void Clear() {
    count_ = 0;
    lost_ = false;
    cleared_ = false;
  }
  // The whole picture went white: what changes from here on changes from white.
  void Restart() {
    Clear();
    cleared_ = true;
  }

  // Whether every change is noted.
  bool complete() const { return !lost_; }
  // Whether the picture went white since the last Clear.
  bool cleared() const { return cleared_; }

  // The pixels that hold something else now than before their first change,
  // by offset, in the order they first changed; pixels are the picture's.
  // False, with none, where some change was not noted.
  bool List(const std::uint32_t* pixels, std::vector<std::uint32_t>& offsets);

 private:
  struct Noted {
    std::uint32_t at;
    std::uint32_t before;
  };
  std::unique_ptr<Noted[]> noted_;  // kMost of them, the first count_ in use
  std::size_t count_ = 0;
  bool lost_ = false;
  bool cleared_ = false;
  std::vector<std::uint64_t> seen_;  // a bit a pixel, while a list is made
};

// A pixel's column and row from its offset, py * width + px, by a
// multiplication: a frame's pixels are many, and a division each would cost
// more than the rest of showing them.
class OffsetToPixel {
 public:
  explicit OffsetToPixel(int width) : width_(std::uint32_t(width)), per_row_(1.0 / width) {}
  std::uint32_t Row(std::uint32_t at) const {
    auto y = std::uint32_t(at * per_row_);  // right to within one
    if (y * width_ > at) --y;
    if ((y + 1) * width_ <= at) ++y;
    return y;
  }
  std::uint32_t Column(std::uint32_t at, std::uint32_t row) const { return at - row * width_; }

 private:
  std::uint32_t width_;
  double per_row_;
};

}  // namespace cvvd
