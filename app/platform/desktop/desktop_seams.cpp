// The free desktops' window systems: X11 and Wayland, told apart by the
// video driver SDL chose.
#include <SDL.h>
#include <SDL_vulkan.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "sdl/sdl_presenters.h"
#include "sdl/sdl_seams.h"
#include "desktop/wayland_connection.h"
#include "desktop/wayland_presenter.h"
#include "desktop/x11_connection.h"
#include "desktop/x11_presenter.h"

namespace cvvd {

namespace {

bool DriverIs(const char* name) {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && SDL_strcmp(driver, name) == 0;
}

// Gives SDL the program's stand-in for a Vulkan loader (vulkan_stand_in.cpp),
// so that the window it makes on Wayland is made without OpenGL, and returns
// the flag that asks for such a window; none where the stand-in is not there.
// It lies beside the program in its build, and installed, in the program's
// own folder of libraries.
Uint32 WithoutOpenGl() {
  char* base = SDL_GetBasePath();
  if (base == nullptr) return 0;
  const std::string folder = base;
  SDL_free(base);
  for (const std::string& path : {folder + CVVD_STAND_IN, folder + CVVD_STAND_IN_INSTALLED}) {
    if (SDL_Vulkan_LoadLibrary(path.c_str()) == 0) return SDL_WINDOW_VULKAN;
  }
  return 0;
}

}  // namespace

// The density is the desktop's own setting: Xft.dpi on X11; on Wayland the
// output's scale, seen only once the window is there (PickSeams).
Desktop InspectDesktop() {
  double dpi = 96;
  if (DriverIs("x11")) {
    // Without this SDL may recreate the X window when the window surface is
    // first used, and its id changes under anyone watching it. (With other
    // drivers it would leave the window no surface at all.)
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    dpi = InspectX11Desktop();
  }
  return {dpi, true, true, DriverIs("wayland") ? WithoutOpenGl() : 0};
}

Seams PickSeams(SDL_Window* window, double dpi) {
  Seams seams{PixelMapping(dpi), std::make_unique<SurfacePresenter>(window),
              std::make_unique<SdlEvents>()};
  if (DriverIs("x11")) {
    const PixelMapping& m = seams.mapping;
    if (auto x11 = MakeX11Presenter(window, {0, 0, Canvas::WidthAt(m), Canvas::HeightAt(m)})) {
      seams.presenter = std::move(x11);
    }
    return seams;
  }
  const WaylandConnection wayland(window);
  if (!wayland.watching()) return seams;
  seams.events = std::make_unique<WaylandEvents>(wayland);
  int w = 0, pw = 0;
  SDL_GetWindowSize(window, &w, nullptr);
  SDL_GetWindowSizeInPixels(window, &pw, nullptr);
  // A scaled output has that many pixels to the window's unit, and the
  // canvas is drawn at its density.
  const int scale = w > 0 && pw > w ? pw / w : 1;
  const PixelMapping sharp(dpi * scale);
  if (auto native = MakeWaylandPresenter(window, scale,
                                         {0, 0, Canvas::WidthAt(sharp), Canvas::HeightAt(sharp)})) {
    seams.mapping = sharp;
    seams.presenter = std::move(native);
  } else if (scale > 1) {
    // Where the compositor lacks what that needs, SDL's renderer has the
    // output's pixels; where none can be had, the window surface (at the
    // window's size) is stretched by the compositor: the right size still,
    // if not as sharp. (A window made without OpenGL SDL makes again with
    // it for either.)
    if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED)) {
      SDL_Texture* texture =
          SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                            Canvas::WidthAt(sharp), Canvas::HeightAt(sharp));
      if (texture != nullptr) {
        seams.mapping = sharp;
        seams.presenter = std::make_unique<RendererPresenter>(renderer, texture);
      } else {
        SDL_DestroyRenderer(renderer);
      }
    }
  }
  seams.presenter = std::make_unique<WatchedPresenter>(wayland, std::move(seams.presenter));
  return seams;
}

bool MessageBoxCanBeAnswered() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  const char* session = std::getenv("DESKTOP_SESSION");
  return (desktop != nullptr && *desktop != '\0') || (session != nullptr && *session != '\0');
}

// A terminal, or the session's log.
bool ReachStandardError() {
  return true;
}

}  // namespace cvvd
