// The least any drawing of the linkage can cost: the floor (the same steps,
// frames and trace points), plus, at every frame, the pixels of the linkage
// shown last turned white and the new one's stored, each written once without
// being read, and the tiles they are in shown. What the steps between two
// frames wipe from the curve, the trace and the pivots left behind is left
// out: this is meant to cost less than any faithful picture, the least a
// program spends over its floor on drawing the linkage.
//
// Unlike the floor's, its trace points are shown only where they change a
// pixel, as the program's are: the linkage's pixels already give every frame
// something to show. A compositor that reduces a surface's damage to the box
// around it would otherwise be shown a box from the linkage down to the
// trace, larger than any the program sends.
#include <SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "canvas/canvas.h"
#include "run/program.h"
#include "canvas/raster.h"

namespace {

class LeastStores final : public cvvd::Surface {
 public:
  explicit LeastStores(cvvd::Canvas& canvas)
      // The canvas hands out its rows for reading only; the pixels are its
      // own or the window's image, both writable.
      : canvas_(canvas), pixels_(const_cast<std::uint32_t*>(canvas.Row(0))) {}
  void Cls() override {
    canvas_.Cls();
    drawn_.clear();
  }
  void PSet(float x, float y, cvvd::Colour colour) override { canvas_.PSet(x, y, colour); }
  void Line(float x1, float y1, float x2, float y2, cvvd::Colour colour) override {
    if (colour == cvvd::kWhite) return;
    const cvvd::PixelPoint a = canvas_.mapping().ToPixel(x1, y1);
    const cvvd::PixelPoint b = canvas_.mapping().ToPixel(x2, y2);
    const std::uint32_t pixel = cvvd::SwapRedBlue(colour);
    cvvd::ForEachLinePixel(int(a.x), int(a.y), int(b.x), int(b.y),
                           [&](int px, int py) { Store(px, py, pixel); });
  }
  void Circle(float x, float y, float radius, cvvd::Colour colour) override {
    if (colour == cvvd::kWhite) {
      // A frame's first step starts by erasing the origin's circle, which
      // no other erase touches: the linkage shown last goes then.
      if (x == 0 && y == 0) Wipe();
      return;
    }
    const cvvd::PixelPoint c = canvas_.mapping().ToPixel(x, y);
    const std::uint32_t pixel = cvvd::SwapRedBlue(colour);
    cvvd::ForEachCirclePixel(int(c.x), int(c.y), double(radius) * canvas_.mapping().per_unit_x(),
                             [&](int px, int py) { Store(px, py, pixel); });
  }

 private:
  void Store(int px, int py, std::uint32_t pixel) {
    if (px < 0 || py < 0 || px >= canvas_.width() || py >= canvas_.height()) return;
    const std::size_t at = std::size_t(py) * canvas_.width() + px;
    pixels_[at] = pixel;
    canvas_.changed().Mark(px, py);
    drawn_.push_back(at);
  }
  void Wipe() {
    const int width = canvas_.width();
    for (const std::size_t at : drawn_) {
      pixels_[at] = cvvd::SwapRedBlue(cvvd::kWhite);
      canvas_.changed().Mark(int(at % width), int(at / width));
    }
    drawn_.clear();
  }

  cvvd::Canvas& canvas_;
  std::uint32_t* pixels_;
  std::vector<std::size_t> drawn_;
};

class Least final : public cvvd::Variant {
 public:
  cvvd::Surface& SurfaceFor(cvvd::Canvas& canvas) override { return stores_.emplace(canvas); }

 private:
  std::optional<LeastStores> stores_;
};

}  // namespace

int main(int, char**) {
  Least least;
  return cvvd::RunProgram(least);
}
