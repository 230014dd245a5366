// The least any drawing of the linkage can cost: the floor (the same steps,
// frames and trace points), plus, at every frame, only the pixels the
// linkage changes, each written once: the new linkage's pixels are found
// first, then those of the linkage shown last that it does not cover turn
// white and its own are stored where they differ; a pixel the two share in
// one colour is only read. The canvas lists them as it lists the program's,
// and the presenter shows them as it shows the program's, so the least
// shows only the pixels that change, in whatever way costs its server
// least. What the steps between two frames wipe from the curve, the trace
// and the pivots left behind is left out: this is meant to cost less than
// any faithful picture, the least a program spends over its floor on
// drawing the linkage.
//
// Unlike the floor's, its trace points are shown only where they change a
// pixel, as the program's are: the linkage's pixels already give every frame
// something to show.
#include <SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/raster.h"
#include "run/program.h"

namespace {

class LeastStores final : public cvvd::Surface {
 public:
  explicit LeastStores(cvvd::Canvas& canvas)
      : canvas_(canvas), next_at_(std::size_t(canvas.width()) * canvas.height(), false) {}
  void Cls() override {
    canvas_.Cls();
    shown_.clear();
    next_.clear();
  }
  void PSet(float x, float y, cvvd::Colour colour) override { canvas_.PSet(x, y, colour); }
  void Line(float x1, float y1, float x2, float y2, cvvd::Colour colour) override {
    if (colour == cvvd::kWhite) return;
    const cvvd::PixelPoint a = canvas_.mapping().ToPixel(x1, y1);
    const cvvd::PixelPoint b = canvas_.mapping().ToPixel(x2, y2);
    const std::uint32_t pixel = cvvd::SwapRedBlue(colour);
    cvvd::ForEachLinePixel(int(a.x), int(a.y), int(b.x), int(b.y),
                           [&](int px, int py) { Keep(px, py, pixel); });
  }
  void Circle(float x, float y, float radius, cvvd::Colour colour) override {
    if (colour == cvvd::kWhite) return;
    const cvvd::PixelPoint c = canvas_.mapping().ToPixel(x, y);
    const std::uint32_t pixel = cvvd::SwapRedBlue(colour);
    cvvd::ForEachCirclePixel(int(c.x), int(c.y), double(radius) * canvas_.mapping().per_unit_x(),
                             [&](int px, int py) { Keep(px, py, pixel); });
  }

  // The linkage drawn since the last frame takes the place of the one shown
  // (held, nothing was drawn, and it stays).
  void Show() {
    if (next_.empty()) return;
    // All its pixels asked for from memory at once, before any is looked
    // at, as the program asks for the lines it erases and draws.
    const std::uint32_t* pixels = canvas_.Row(0);
    for (const Pixel& p : shown_) __builtin_prefetch(pixels + p.at, 1);
    for (const Pixel& p : next_) __builtin_prefetch(pixels + p.at, 1);
    for (const Pixel& p : next_) next_at_[p.at] = true;
    for (const Pixel& p : shown_) {
      if (!next_at_[p.at]) canvas_.StoreBare(p.x, p.y, kWhitePixel);
    }
    for (const Pixel& p : next_) {
      next_at_[p.at] = false;
      canvas_.StoreBare(p.x, p.y, p.pixel);
    }
    shown_.swap(next_);
    next_.clear();
  }

 private:
  static constexpr std::uint32_t kWhitePixel = cvvd::SwapRedBlue(cvvd::kWhite);
  struct Pixel {
    std::uint32_t at;
    std::uint32_t pixel;
    int x, y;
  };
  void Keep(int px, int py, std::uint32_t pixel) {
    if (px < 0 || py < 0 || px >= canvas_.width() || py >= canvas_.height()) return;
    next_.push_back(
        {std::uint32_t(py) * std::uint32_t(canvas_.width()) + std::uint32_t(px), pixel, px, py});
  }

  cvvd::Canvas& canvas_;
  std::vector<Pixel> shown_;   // the linkage's pixels in the picture
  std::vector<Pixel> next_;    // the one to show next, in the order drawn
  std::vector<bool> next_at_;  // a mark on each pixel of it, while it is shown
};

// The frame loop's handler, with the linkage shown once the picture is finished.
class ShowingHandler final : public cvvd::InputHandler {
 public:
  ShowingHandler(cvvd::InputHandler& handler, LeastStores& stores)
      : handler_(handler), stores_(stores) {}
  void FinishPicture() override {
    handler_.FinishPicture();
    stores_.Show();
  }
  void KeyPress(std::int16_t code) override { handler_.KeyPress(code); }
  void MouseDown(int button, int shift, float x, float y) override {
    handler_.MouseDown(button, shift, x, y);
  }
  void CloseRequest() override { handler_.CloseRequest(); }

 private:
  cvvd::InputHandler& handler_;
  LeastStores& stores_;
};

class ShowingPump final : public cvvd::EventPump {
 public:
  ShowingPump(cvvd::EventPump& pump, std::optional<LeastStores>& stores)
      : pump_(pump), stores_(stores) {}
  void DoEvents(cvvd::Pass pass, cvvd::InputHandler& handler) override {
    ShowingHandler showing(handler, *stores_);
    pump_.DoEvents(pass, showing);
  }

 private:
  cvvd::EventPump& pump_;
  std::optional<LeastStores>& stores_;
};

class Least final : public cvvd::Variant {
 public:
  cvvd::Surface& SurfaceFor(cvvd::Canvas& canvas) override { return stores_.emplace(canvas); }
  cvvd::EventPump& PumpFor(cvvd::EventPump& frames) override {
    return pump_.emplace(frames, stores_);
  }

 private:
  std::optional<LeastStores> stores_;
  std::optional<ShowingPump> pump_;
};

}  // namespace

int main(int, char**) {
  Least least;
  return cvvd::RunProgram(least);
}
