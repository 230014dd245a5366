/*
 * Brings the canvas's pixels to the window by two routes: copied into the window's surface, or
 * uploaded to a texture that a renderer draws. Either route takes only the changed rectangles
 * unless the whole canvas is due, and clears the canvas's record once they are copied. On the
 * surface route, rects_ gathers what was drawn, cut to the surface, for the one update call at the
 * end.
 */
#include "sdl/sdl_presenters.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sdl/sdl_fault.h"

namespace cvvd {

namespace {

SDL_Rect ToSdl(const PixelRect& r) {
  return {r.x0, r.y0, r.width(), r.height()};
}

PixelRect SurfaceRect(const SDL_Surface* surface) {
  return {0, 0, surface->w, surface->h};
}

}  // namespace

void SurfacePresenter::Copy(const Canvas& canvas, SDL_Surface* surface, const PixelRect& rect) {
  // A window smaller than the canvas has a smaller surface, and an uncut copy would write outside
  // it: on an 800 x 600 surface, {780, 590, 820, 620} becomes {780, 590, 800, 600}, 20 by 10
  // pixels.
  const PixelRect shown = Intersect(Intersect(rect, canvas.bounds()), SurfaceRect(surface));
  if (shown.empty()) return;
  const int bpp = surface->format->BytesPerPixel;
  auto* dst = static_cast<Uint8*>(surface->pixels) + std::ptrdiff_t(shown.y0) * surface->pitch +
              std::ptrdiff_t(shown.x0) * bpp;
  // The step between canvas rows, in bytes: the canvas's full width, not the rectangle's.
  const int pitch = canvas.width() * int(sizeof(std::uint32_t));
  if (SDL_ConvertPixels(shown.width(), shown.height(), SDL_PIXELFORMAT_RGB888,
                        canvas.Row(shown.y0) + shown.x0, pitch, surface->format->format, dst,
                        surface->pitch) != 0) {
    FailFromSdl("showing the picture");
  }
  rects_.push_back(ToSdl(shown));
}

// Run by run of changed tiles, each row of a run copied at once.
void SurfacePresenter::CopyChangedTiles(Canvas& canvas, SDL_Surface* surface) {
  const PixelRect on_surface = SurfaceRect(surface);
  for (const PixelRect& run : canvas.changed().Runs()) {
    const PixelRect shown = Intersect(run, on_surface);
    if (shown.empty()) continue;
    auto* dst = static_cast<Uint8*>(surface->pixels) + std::ptrdiff_t(shown.y0) * surface->pitch +
                std::ptrdiff_t(shown.x0) * std::ptrdiff_t(sizeof(std::uint32_t));
    const std::size_t row = std::size_t(shown.width()) * sizeof(std::uint32_t);
    for (int y = shown.y0; y < shown.y1; ++y, dst += surface->pitch) {
      std::memcpy(dst, canvas.Row(y) + shown.x0, row);
    }
  }
}

void SurfacePresenter::Present(Canvas& canvas, bool all) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) FailFromSdl("getting the window's surface");
  // A new surface holds none of the earlier picture, so changed tiles alone would leave gaps. The
  // first call gets here too, as last_surface_ starts null.
  if (surface != last_surface_) all = true;  // recreated after a resize
  last_surface_ = surface;
  if (!all && canvas.changed().empty()) return;

  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
    FailFromSdl("locking the window's surface");
  }
  rects_.clear();
  if (all) {
    // Beyond the canvas nothing is ever drawn: the window shows white there.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 255, 255));
    Copy(canvas, surface, canvas.bounds());
    // Replaces the canvas rectangle that Copy recorded, so that the white margin is shown too.
    rects_.assign(1, SDL_Rect{0, 0, surface->w, surface->h});
  } else {
    const std::vector<PixelRect>& rects = canvas.changed().Rects();
    if (surface->format->format == SDL_PIXELFORMAT_RGB888) {
      // The canvas's own layout: only the changed tiles are copied, for
      // the rest of each rectangle shows on the surface already.
      CopyChangedTiles(canvas, surface);
      for (const PixelRect& r : rects) {
        const PixelRect shown = Intersect(r, SurfaceRect(surface));
        if (!shown.empty()) rects_.push_back(ToSdl(shown));
      }
    } else {
      for (const PixelRect& r : rects) Copy(canvas, surface, r);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  canvas.ClearChanged();
  if (!rects_.empty() &&
      SDL_UpdateWindowSurfaceRects(window_, rects_.data(), int(rects_.size())) != 0) {
    FailFromSdl("showing the picture");
  }
}

RendererPresenter::~RendererPresenter() {
  // The texture goes first: destroying the renderer frees its textures, and this one would then be
  // freed twice.
  SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
}

void RendererPresenter::Present(Canvas& canvas, bool all) {
  if (!all && canvas.changed().empty()) return;
  const int pitch = canvas.width() * int(sizeof(std::uint32_t));
  const auto upload = [&](const PixelRect& r) {
    const SDL_Rect rect = ToSdl(r);
    if (SDL_UpdateTexture(texture_, &rect, canvas.Row(r.y0) + r.x0, pitch) != 0) {
      FailFromSdl("showing the picture");
    }
  };
  if (all) {
    upload(canvas.bounds());
  } else {
    for (const PixelRect& r : canvas.changed().Rects()) upload(r);
  }
  canvas.ClearChanged();
  // The back buffer can't be relied on after a present, so the whole picture is drawn each time,
  // from a texture that keeps earlier uploads. Naming the destination keeps it unstretched; a null
  // one would fill the output.
  const SDL_Rect whole = ToSdl(canvas.bounds());
  if (SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255) != 0 ||
      SDL_RenderClear(renderer_) != 0 ||
      SDL_RenderCopy(renderer_, texture_, nullptr, &whole) != 0) {
    FailFromSdl("showing the picture");
  }
  SDL_RenderPresent(renderer_);
}

}  // namespace cvvd
