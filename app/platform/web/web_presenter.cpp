#include "web/web_presenter.h"

#include <emscripten.h>

#include <cstddef>

namespace cvvd {

namespace {

// The page's canvas element takes the picture's size in pixels and shows it
// at that many device pixels; its 2D context is opaque, so nothing behind
// it is ever blended in.
// clang-format off
EM_JS(void, cvvd_picture_open, (int width, int height), {
  const canvas = Module["canvas"];
  const ratio = window.devicePixelRatio || 1;
  canvas.width = width;
  canvas.height = height;
  canvas.style.width = (width / ratio) + "px";
  canvas.style.height = "auto";  // the picture's own proportions, if the page narrows later
  Module["picture"] = {
    context : canvas.getContext("2d", {alpha : false}),
    width : width,
    height : height,
    image : null,
  };
});
// clang-format on

// Puts the rectangles (x, y, width, height each) of the copy at `pixels`
// onto the canvas. The ImageData is a view of the program's memory, made
// again only when that memory has grown (its buffer is then a new one).
// clang-format off
EM_JS(void, cvvd_picture_put, (const void* pixels, const int* rects, int count, int first), {
  const picture = Module["picture"];
  if (!picture.image || picture.image.data.buffer !== HEAPU8.buffer) {
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, picture.width * picture.height * 4);
    picture.image = new ImageData(bytes, picture.width, picture.height);
  }
  for (let i = 0; i < count; ++i) {
    const r = (rects >> 2) + 4 * i;
    picture.context.putImageData(picture.image, 0, 0, HEAP32[r], HEAP32[r + 1], HEAP32[r + 2],
                                 HEAP32[r + 3]);
  }
  if (first) {
    Module["firstPicture"] = performance.now();
    if (Module["onFirstPicture"]) Module["onFirstPicture"]();
  }
});
// clang-format on

// Where the canvas's own pixels are (0x00RRGGBB, `stride` to a row), so
// that a check can compare the page's picture with them.
// clang-format off
EM_JS(void, cvvd_picture_source, (const void* pixels, int stride), {
  const picture = Module["picture"];
  Module["canvasPixels"] = function() {
    const out = new Uint8ClampedArray(picture.width * picture.height * 4);
    for (let y = 0; y < picture.height; ++y) {
      for (let x = 0; x < picture.width; ++x) {
        const p = HEAPU32[(pixels >> 2) + y * stride + x];
        const o = 4 * (y * picture.width + x);
        out[o] = p >> 16 & 255;
        out[o + 1] = p >> 8 & 255;
        out[o + 2] = p & 255;
        out[o + 3] = 255;
      }
    }
    return out;
  };
});
// clang-format on

constexpr std::uint32_t kOpaque = 0xFF000000u;

}  // namespace

WebPresenter::WebPresenter(int width, int height)
    : shown_{0, 0, width, height}, image_(std::size_t(width) * height, kOpaque | 0xFFFFFFu) {
  cvvd_picture_open(width, height);
}

void WebPresenter::Convert(const Canvas& canvas, const PixelRect& rect) {
  const PixelRect r = Intersect(Intersect(rect, canvas.bounds()), shown_);
  for (int y = r.y0; y < r.y1; ++y) {
    const std::uint32_t* from = canvas.Row(y) + r.x0;
    std::uint32_t* to = &image_[std::size_t(y) * shown_.x1 + r.x0];
    for (int x = r.x0; x < r.x1; ++x) *to++ = kOpaque | SwapRedBlue(*from++);
  }
}

void WebPresenter::Put(const PixelRect& rect) {
  const PixelRect r = Intersect(rect, shown_);
  if (r.empty()) return;
  rects_.insert(rects_.end(), {r.x0, r.y0, r.width(), r.height()});
}

void WebPresenter::Present(Canvas& canvas, bool all) {
  if (!all && canvas.changed().empty()) return;
  if (first_) cvvd_picture_source(canvas.Row(0), canvas.width());
  rects_.clear();
  if (all) {
    Convert(canvas, shown_);
    Put(shown_);
  } else {
    // Only the changed tiles are converted: the rest of each rectangle is
    // in the copy already.
    for (const PixelRect& run : canvas.changed().Runs()) Convert(canvas, run);
    for (const PixelRect& r : canvas.changed().Rects()) Put(r);
  }
  canvas.ClearChanged();
  if (!rects_.empty()) {
    cvvd_picture_put(image_.data(), rects_.data(), int(rects_.size() / 4), first_ ? 1 : 0);
    first_ = false;
  }
}

}  // namespace cvvd
