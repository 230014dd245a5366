#include "app/sdl_window.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "app/wayland_connection.h"
#include "app/x11_connection.h"
#include "sim/fault.h"

namespace cvvd {

namespace {

void Fail(const char* what) {
  throw Fault(Fault::Kind::kDrawing, std::string(what) + ": " + SDL_GetError());
}

Pacer::Clock::duration FramePeriod(SDL_Window* window) {
  SDL_DisplayMode mode;
  int hz = 60;
  if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate >= 30 &&
      mode.refresh_rate <= 240) {
    hz = mode.refresh_rate;
  }
  return std::chrono::duration_cast<Pacer::Clock::duration>(
      std::chrono::duration<double>(1.0 / hz));
}

bool DriverIs(const char* name) {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && SDL_strcmp(driver, name) == 0;
}

}  // namespace

// Opens the window, shown, on the display already opened, at the size that
// keeps the picture its size in inches on this screen: the density is the
// desktop's own setting (Xft.dpi on X11; on Wayland the output's scale, seen
// as the window's pixels against its size).
SdlWindow::Opened SdlWindow::Open(std::string_view caption) {
  double dpi = 96;
  if (DriverIs("x11")) {
    // Without this SDL may recreate the X window when the window surface is
    // first used, and its id changes under anyone watching it. (With other
    // drivers it would leave the window no surface at all.)
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    dpi = InspectX11Desktop();
  } else if (DriverIs("windows")) {
    float horizontal = 0;
    if (SDL_GetDisplayDPI(0, nullptr, &horizontal, nullptr) == 0 && horizontal >= 24 &&
        horizontal <= 960) {
      dpi = horizontal;  // the monitor's, as the system reports it
    }
  }
  // Sizes in the window system's own units: pixels on X11 and Windows, the
  // output's logical units on Wayland.
  const PixelMapping sizing(dpi);
  int width = sizing.Scaled(kWidth), height = sizing.Scaled(kHeight);
#ifndef __EMSCRIPTEN__  // a page scrolls rather than cut the picture off
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    width = std::min(width, usable.w);
    height = std::min(height, usable.h);
  }
#endif
  const std::string title(caption);
  SDL_Window* window =
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                       height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window == nullptr) {
    throw NoWindow(std::string("the window system refused it (") + SDL_GetError() + ")");
  }
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window, &w, &h);
  SDL_GetWindowSizeInPixels(window, &pw, &ph);
  if (w <= 0 || pw <= w) return {window, PixelMapping(dpi), nullptr, nullptr};
  // A scaled Wayland output. Its pixels are reached through a renderer; where
  // none can be had, the window surface (at the window's size) is stretched
  // by the compositor: the right size still, if not as sharp.
  const PixelMapping sharp(dpi * pw / w);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  SDL_Texture* texture = nullptr;
  if (renderer != nullptr) {
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                Canvas::WidthAt(sharp), Canvas::HeightAt(sharp));
    if (texture == nullptr) SDL_DestroyRenderer(renderer), renderer = nullptr;
  }
  if (renderer == nullptr) return {window, PixelMapping(dpi), nullptr, nullptr};
  return {window, sharp, renderer, texture};
}

SdlWindow::SdlWindow(std::string_view caption) : SdlWindow(Open(caption)) {}

SdlWindow::SdlWindow(const Opened& opened)
    : window_(opened.window),
      renderer_(opened.renderer),
      texture_(opened.texture),
      wayland_(window_),
      canvas_(opened.mapping),
      pacer_(kStepsPerSecond, FramePeriod(window_)) {}

SdlWindow::~SdlWindow() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

void SdlWindow::DoEvents(Pass pass, InputHandler& handler) {
  if (!pacing_) {
    pacer_.Start(Pacer::Clock::now());
    pacing_ = true;
  }
  if (pass == Pass::kAfterStep && !pacer_.StepDone(Pacer::Clock::now())) return;  // burst goes on
  handler.FinishPicture();
  Present();
  if (pass == Pass::kAfterStep) {
    const bool input = WaitUntil(pacer_.next_frame());
    pacer_.FrameDone(Pacer::Clock::now());
    if (input) Deliver(handler);
    return;
  }
  // Held, with the picture shown: nothing to do until input comes, so the
  // program sleeps until then, with no timer. The pace starts again from
  // the moment it is woken.
#ifdef __EMSCRIPTEN__
  // SDL would wait here a millisecond at a time; in a page, input arrives
  // while the program sleeps, so a sleep of 20 ms between looks will do.
  SDL_PumpEvents();
  while (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) emscripten_sleep(20);
#else
  if (wayland_.watching()) {
    WaitOnCompositor(std::nullopt);
  } else if (SDL_WaitEvent(nullptr) != 1) {
    Fail("waiting for input");
  }
#endif
  pacer_.Held(Pacer::Clock::now());
  Deliver(handler);
}

// Sleeps until the given time or until input comes. Returns whether there may
// be events to fetch: false only when the wait ran out with none queued.
bool SdlWindow::WaitUntil(Pacer::Time until) {
  const auto left = until - Pacer::Clock::now();
  if (left <= Pacer::Clock::duration::zero()) {
#ifdef __EMSCRIPTEN__
    emscripten_sleep(0);  // a late frame still gives the browser its turn
#endif
    return true;
  }
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  if (wayland_.watching()) return WaitOnCompositor(until);
  return SDL_WaitEventTimeout(nullptr, static_cast<int>(ms)) == 1;
}

// SDL's own wait, on the compositor's connection: SDL reads from it only
// while the compositor is there. Each pump first hands on what is queued
// already (some of it perhaps read by the graphics driver); the wait goes on
// until an event comes or the time is up (none: until an event comes).
bool SdlWindow::WaitOnCompositor(std::optional<Pacer::Time> until) {
  for (;;) {
    wayland_.CheckAlive();
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
    int ms = -1;
    if (until) {
      const auto left = *until - Pacer::Clock::now();
      if (left <= Pacer::Clock::duration::zero()) return false;
      ms = int(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    }
    wayland_.Wait(ms);
  }
}

void SdlWindow::Deliver(InputHandler& handler) {
  wayland_.CheckAlive();
  SDL_PumpEvents();
  batch_.clear();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    TranslateEvent(event, batch_);
  }
  for (const WindowEvent& e : batch_) {
    switch (e.kind) {
      case WindowEvent::Kind::kKey:
        handler.KeyPress(e.code);
        break;
      case WindowEvent::Kind::kMouseDown: {
        const UnitPoint at = canvas_.mapping().ToUnits(e.px, e.py);
        handler.MouseDown(e.button, e.shift, at.x, at.y);
        break;
      }
      case WindowEvent::Kind::kClose:
        // SDL says "quit" also when the compositor went away under it.
        wayland_.CheckAlive();
        handler.CloseRequest();
        break;
      case WindowEvent::Kind::kRepaint:
        repaint_all_ = true;
        break;
    }
  }
}

SDL_Rect SdlWindow::OnSurface(const SDL_Surface* surface, const PixelRect& r) {
  const int x1 = std::min(r.x1, surface->w), y1 = std::min(r.y1, surface->h);
  return {r.x0, r.y0, std::max(x1 - r.x0, 0), std::max(y1 - r.y0, 0)};
}

void SdlWindow::CopyToSurface(SDL_Surface* surface, const PixelRect& r) {
  const SDL_Rect shown = OnSurface(surface, r);
  if (SDL_RectEmpty(&shown)) return;
  const int bpp = surface->format->BytesPerPixel;
  auto* dst = static_cast<Uint8*>(surface->pixels) + std::ptrdiff_t(r.y0) * surface->pitch +
              std::ptrdiff_t(r.x0) * bpp;
  const int pitch = canvas_.width() * int(sizeof(std::uint32_t));
  if (SDL_ConvertPixels(shown.w, shown.h, SDL_PIXELFORMAT_RGB888, canvas_.Row(r.y0) + r.x0, pitch,
                        surface->format->format, dst, surface->pitch) != 0) {
    Fail("showing the picture");
  }
  rects_.push_back(shown);
}

// Tile by tile, each row of a whole tile copied at a constant length.
void SdlWindow::CopyChangedTiles(SDL_Surface* surface) {
  ChangedTiles& changed = canvas_.changed();
  constexpr int kTile = ChangedTiles::kPresentTile;
  constexpr std::size_t kRow = kTile * sizeof(std::uint32_t);
  for (const int tile : changed.tiles()) {
    const int x0 = tile % changed.columns() * kTile, y0 = tile / changed.columns() * kTile;
    const SDL_Rect shown = OnSurface(surface, {x0, y0, x0 + kTile, y0 + kTile});
    if (SDL_RectEmpty(&shown)) continue;
    auto* dst = static_cast<Uint8*>(surface->pixels) + std::ptrdiff_t(y0) * surface->pitch +
                std::ptrdiff_t(x0) * std::ptrdiff_t(sizeof(std::uint32_t));
    const std::size_t row = std::size_t(shown.w) * sizeof(std::uint32_t);
    for (int y = y0; y < y0 + shown.h; ++y, dst += surface->pitch) {
      if (row == kRow) {
        std::memcpy(dst, canvas_.Row(y) + x0, kRow);
      } else {
        std::memcpy(dst, canvas_.Row(y) + x0, row);
      }
    }
  }
}

void SdlWindow::Present() {
  wayland_.CheckAlive();
  if (renderer_ != nullptr) return PresentThroughRenderer();
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) Fail("getting the window's surface");
  if (surface != last_surface_) repaint_all_ = true;  // recreated after a resize
  last_surface_ = surface;
  if (!repaint_all_ && canvas_.changed().empty()) return;

  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) Fail("locking the window's surface");
  rects_.clear();
  if (repaint_all_) {
    // Beyond the canvas nothing is ever drawn: the window shows white there.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 255, 255));
    CopyToSurface(surface, {0, 0, canvas_.width(), canvas_.height()});
    rects_.assign(1, SDL_Rect{0, 0, surface->w, surface->h});
  } else {
    const std::vector<PixelRect>& rects = canvas_.changed().Rects();
    if (surface->format->format == SDL_PIXELFORMAT_RGB888) {
      // The canvas's own layout: only the changed tiles are copied, for
      // the rest of each rectangle shows on the surface already.
      CopyChangedTiles(surface);
      for (const PixelRect& r : rects) {
        const SDL_Rect shown = OnSurface(surface, r);
        if (!SDL_RectEmpty(&shown)) rects_.push_back(shown);
      }
    } else {
      for (const PixelRect& r : rects) CopyToSurface(surface, r);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  canvas_.ClearChanged();
  repaint_all_ = false;
  if (!rects_.empty() &&
      SDL_UpdateWindowSurfaceRects(window_, rects_.data(), int(rects_.size())) != 0) {
    Fail("showing the picture");
  }
}

// On a scaled Wayland output SDL's window surface has the window's logical
// size, which the compositor would stretch; a renderer's output has its
// pixels. The canvas goes to a texture of its own size, shown pixel for pixel.
void SdlWindow::PresentThroughRenderer() {
  if (!repaint_all_ && canvas_.changed().empty()) return;
  const int pitch = canvas_.width() * int(sizeof(std::uint32_t));
  const auto upload = [&](const PixelRect& r) {
    const SDL_Rect rect{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
    if (SDL_UpdateTexture(texture_, &rect, canvas_.Row(r.y0) + r.x0, pitch) != 0) {
      Fail("showing the picture");
    }
  };
  if (repaint_all_) {
    upload({0, 0, canvas_.width(), canvas_.height()});
  } else {
    for (const PixelRect& r : canvas_.changed().Rects()) upload(r);
  }
  canvas_.ClearChanged();
  repaint_all_ = false;
  const SDL_Rect whole{0, 0, canvas_.width(), canvas_.height()};
  if (SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255) != 0 ||
      SDL_RenderClear(renderer_) != 0 ||
      SDL_RenderCopy(renderer_, texture_, nullptr, &whole) != 0) {
    Fail("showing the picture");
  }
  SDL_RenderPresent(renderer_);
}

}  // namespace cvvd
