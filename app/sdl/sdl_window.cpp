#include "sdl/sdl_window.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "ends/window_errors.h"
#include "sdl/window_icon.h"

namespace cvvd {

SdlWindow::SdlWindow(std::string_view caption, Platform& platform)
    : desktop_(platform.InspectDesktop()),
      window_(Open(caption, desktop_, platform)),
      seams_(platform.PickSeams(window_, desktop_.dpi)) {}

SdlWindow::~SdlWindow() {
  // What presents goes before the window it presents on.
  seams_.presenter.reset();
  seams_.events.reset();
  SDL_DestroyWindow(window_);
}

// Sizes in the window system's own units: pixels on X11 and Windows, the
// output's logical units on Wayland.
SDL_Window* SdlWindow::Open(std::string_view caption, const Desktop& desktop, Platform& platform) {
  const PixelMapping sizing(desktop.dpi);
  int width = sizing.Scaled(kWidth), height = sizing.Scaled(kHeight);
  SDL_Rect usable;
  if (desktop.fit_screen && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    width = std::min(width, usable.w);
    height = std::min(height, usable.h);
  }
  const std::string title(caption);
  // Made hidden and shown once it has its icon, so that no window manager
  // shows it first with none.
  const Uint32 flags =
      (desktop.resizable ? SDL_WINDOW_RESIZABLE : 0) | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
  SDL_Window* window = platform.MakeWindow(title.c_str(), width, height, flags);
  if (window == nullptr) {
    throw NoWindow(std::string("the window system refused it (") + SDL_GetError() + ")");
  }
  SetWindowIcon(window, platform);
  SDL_ShowWindow(window);
  return window;
}

Pacer::Clock::duration SdlWindow::frame_period() const {
  SDL_DisplayMode mode;
  int hz = 60;
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate >= 30 &&
      mode.refresh_rate <= 240) {
    hz = mode.refresh_rate;
  }
  return std::chrono::duration_cast<Pacer::Clock::duration>(
      std::chrono::duration<double>(1.0 / hz));
}

}  // namespace cvvd
