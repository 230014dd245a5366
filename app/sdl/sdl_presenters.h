#pragma once

#include <SDL.h>

#include <vector>

#include "window/seams.h"

namespace cvvd {

// The canvas copied to SDL's window surface, only the changed part of it,
// and shown with the window system's own presenting (X11, Windows, and
// Wayland at its own density). Beyond the canvas the window shows white.
class SurfacePresenter final : public Presenter {
 public:
  explicit SurfacePresenter(SDL_Window* window) : window_(window) {}
  void Present(Canvas& canvas, bool all) override;

 private:
  // Copies a rectangle of the canvas to the surface, converting its pixels,
  // and keeps it among those to show.
  void Copy(const Canvas& canvas, SDL_Surface* surface, const PixelRect& rect);
  // Copies the changed tiles, the surface in the canvas's own layout.
  void CopyChangedTiles(Canvas& canvas, SDL_Surface* surface);

  SDL_Window* window_;
  SDL_Surface* last_surface_ = nullptr;
  std::vector<SDL_Rect> rects_;
};

// On a scaled Wayland output SDL's window surface has the window's logical
// size, which the compositor would stretch; a renderer's output has its
// pixels. The canvas goes to a texture of its own size, shown pixel for
// pixel.
class RendererPresenter final : public Presenter {
 public:
  // Takes the renderer and its texture, of the canvas's size.
  RendererPresenter(SDL_Renderer* renderer, SDL_Texture* texture)
      : renderer_(renderer), texture_(texture) {}
  ~RendererPresenter() override;
  RendererPresenter(const RendererPresenter&) = delete;
  RendererPresenter& operator=(const RendererPresenter&) = delete;
  void Present(Canvas& canvas, bool all) override;

 private:
  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
};

}  // namespace cvvd
