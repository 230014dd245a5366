#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "canvas/changed_pixels.h"
#include "canvas/changed_tiles.h"
#include "canvas/ink_index.h"
#include "canvas/pixel_mapping.h"
#include "canvas/raster.h"
#include "sim/surface.h"

namespace cvvd {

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
// Each drawing call is checked, mapped to pixels, put to the ink index (white
// where there is no ink changes nothing, and mostly that is known before the
// ends become pixels), walked and stored; the changed tiles and pixels are
// kept for showing. The last few lines drawn in colour keep their pixels, so
// that white drawn over one of them again goes straight to its pixels.
class Canvas final : public Surface {
 public:
  // At 96 dpi, covers everything the program draws: the curve's right end at
  // x = 55 and its baseline at y = 68, plus a circle's radius, with room to
  // spare. At other densities it covers the same part of the plane.
  static constexpr int kWidth = 1000;
  static constexpr int kHeight = 700;
  static int WidthAt(const PixelMapping& mapping) { return mapping.Scaled(kWidth); }
  static int HeightAt(const PixelMapping& mapping) { return mapping.Scaled(kHeight); }

  // storage: where to keep the pixels, when not in the canvas's own memory
  // (a window's image, shown with no copy): width * height of them, row by
  // row, for as long as the canvas lives.
  explicit Canvas(const PixelMapping& mapping = PixelMapping(), std::uint32_t* storage = nullptr)
      : Canvas(WidthAt(mapping), HeightAt(mapping), mapping, storage) {}
  Canvas(int width, int height, const PixelMapping& mapping = PixelMapping(),
         std::uint32_t* storage = nullptr);
  // A copy would share the pixels; a move takes them along.
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  Canvas(Canvas&&) = default;
  Canvas& operator=(Canvas&&) = default;

  const PixelMapping& mapping() const { return mapping_; }

  void Cls() override;
  void PSet(float x, float y, Colour colour) override;
  void Line(float x1, float y1, float x2, float y2, Colour colour) override;
  void Circle(float x, float y, float radius, Colour colour) override;

  int width() const { return bounds_.x1; }
  int height() const { return bounds_.y1; }
  const PixelRect& bounds() const { return bounds_; }
  // The colour drawn at a pixel, as 0x00BBGGRR; white outside the canvas.
  Colour ColourAt(int px, int py) const;
  // Row py of stored pixels, 0x00RRGGBB each.
  const std::uint32_t* Row(int py) const { return &pixels_[std::size_t(py) * width()]; }

  // What changed since the last ClearChanged: the tiles, and the pixels one
  // by one.
  ChangedTiles& changed() { return changed_; }
  ChangedPixels& changed_pixels() { return changed_pixels_; }
  void ClearChanged() {
    changed_.Clear();
    changed_pixels_.Clear();
  }
  // The pixels that differ from what they held at the last ClearChanged (or,
  // after a Cls, from white), by their offsets (py * width + px); false where
  // the canvas lost count of them (ChangedPixels::kMost).
  bool ListChangedPixels(std::vector<std::uint32_t>& offsets);
  // The pixels that are not white, by their offsets, row by row: the whole
  // picture on white.
  void ListInkedPixels(std::vector<std::uint32_t>& offsets) const;
  // Counts the pixel at a window point as changed, whatever it holds, so
  // that the next present shows it.
  void MarkChanged(float x, float y);
  // Stores a pixel (0x00RRGGBB) at px, py on the canvas, counting its ink
  // and its change, outside the drawing operations (what is known blank or
  // white is not told): for the builds that measure what the least drawing
  // costs, never the program.
  void StoreBare(int px, int py, std::uint32_t pixel) { Put(px, py, pixel); }

 private:
  static constexpr std::uint32_t kWhitePixel = SwapRedBlue(kWhite);

  // Where a shape's bounding box lies: partly on the canvas (visible), and
  // wholly on it (inside, so its pixels need no clipping).
  struct Coverage {
    bool visible;
    bool inside;
  };
  Coverage Locate(const PixelRect& box) const {
    return {!Intersect(box, bounds_).empty(), bounds_.Contains(box)};
  }

  // Stores pixels one after another, keeping the ink count of the tile they
  // are in in a register until the tile changes, and marking what changed.
  class TileTally {
   public:
    TileTally(Canvas& canvas, int px, int py) noexcept
        : canvas_(canvas), tile_(canvas.ink_.TileOf(px, py)), block_(canvas.ink_.BlockOf(px, py)) {}
    ~TileTally() { Flush(); }
    TileTally(const TileTally&) = delete;
    TileTally& operator=(const TileTally&) = delete;
    // p is the pixel at px, py.
    void Store(std::uint32_t* p, int px, int py, std::uint32_t pixel) noexcept {
      const int tile = canvas_.ink_.TileOf(px, py);
      if (tile != tile_) Flush(), tile_ = tile, block_ = canvas_.ink_.BlockOf(px, py);
      const std::uint32_t old = *p;
      if (old != pixel) canvas_.Changed(p, px, py);
      *p = pixel;
      inked_ += int(pixel != kWhitePixel) - int(old != kWhitePixel);
    }

   private:
    void Flush() noexcept {
      if (inked_ != 0) canvas_.ink_.Add(tile_, block_, inked_);
      inked_ = 0;
    }
    Canvas& canvas_;
    int tile_;
    int block_;
    int inked_ = 0;
  };
  std::uint32_t* At(int px, int py) noexcept { return &pixels_[std::size_t(py) * width() + px]; }
  // The pixel p, at px, py, is about to change.
  void Changed(const std::uint32_t* p, int px, int py) noexcept {
    changed_.Mark(px, py);
    changed_pixels_.Note(std::uint32_t(p - pixels_), *p);
  }
  void Put(int px, int py, std::uint32_t pixel) noexcept {
    TileTally tally(*this, px, py);
    tally.Store(At(px, py), px, py, pixel);
  }
  void PutClipped(int px, int py, std::uint32_t pixel) noexcept {
    if (bounds_.Contains(px, py)) Put(px, py, pixel);
  }
  // Line and Circle past their first look.
  [[gnu::noinline]] void DrawLine(float x1, float y1, float x2, float y2, Colour colour);
  [[gnu::noinline]] void DrawCircle(float x, float y, float radius, Colour colour);
  void PlotLine(int x0, int y0, int x1, int y1, std::uint32_t pixel, bool inside);
  void EraseLine(int x0, int y0, int x1, int y1);
  // A line drawn in colour wholly on the canvas, by its ends, and its pixels.
  // They are sized before the line is walked, never while its pixels are
  // stored.
  struct KeptPixel {
    std::uint32_t at;
    std::uint16_t x, y;
  };
  struct KeptLine {
    InkIndex::Shape shape{0, 0, 0, 0, -2};  // unused: no shape has this radius
    std::vector<KeptPixel> pixels;
  };
  const KeptLine* FindKept(const InkIndex::Shape& line) const;
  void EraseKept(const KeptLine& line);
  void PlotCircle(int cx, int cy, double radius, std::uint32_t pixel);

  PixelMapping mapping_;
  PixelRect bounds_;
  std::vector<std::uint32_t> own_;  // the pixels, unless kept elsewhere
  std::uint32_t* pixels_;
  InkIndex ink_;
  ChangedTiles changed_;
  ChangedPixels changed_pixels_;
  // A step draws five lines in colour, and the next one erases them there.
  static constexpr std::size_t kKeptLines = 8;
  std::array<KeptLine, kKeptLines> kept_;
  std::size_t next_kept_ = 0;
  bool keeps_lines_;  // its sides fit a KeptPixel
  // The program draws every circle with one radius: its pixels, kept as
  // offsets from the centre.
  double circle_radius_ = -1;
  struct CirclePixel {
    int dx, dy;
    std::ptrdiff_t offset;  // from the centre, in the pixel array
  };
  std::vector<CirclePixel> circle_offsets_;
};

}  // namespace cvvd
