#pragma once

#include <cstdint>
#include <vector>

#include "window/seams.h"

namespace cvvd {

// The page's own presenting, on a 2D canvas at any pixel ratio, never
// WebGL: the canvas element holds the picture's pixels, one to a device
// pixel, and is laid out at that size in CSS pixels. The presenter keeps a
// copy of the shown part of the canvas in ImageData's byte order (red,
// green, blue, opaque alpha) in the program's memory; a frame converts only
// the changed tiles into it and puts only the changed rectangles, straight
// from that memory (putImageData with its dirty rectangle).
class WebPresenter final : public Presenter {
 public:
  // Sizes the page's canvas element for a picture of width x height pixels.
  WebPresenter(int width, int height);
  void Present(Canvas& canvas, bool all) override;

 private:
  // Converts a rectangle of the canvas into the copy, clipped to both.
  void Convert(const Canvas& canvas, const PixelRect& rect);
  void Put(const PixelRect& rect);

  PixelRect shown_;
  std::vector<std::uint32_t> image_;  // 0xAABBGGRR: bytes R, G, B, A
  std::vector<int> rects_;            // x, y, width, height each
  bool first_ = true;
};

}  // namespace cvvd
