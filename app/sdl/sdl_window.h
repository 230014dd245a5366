#pragma once

#include <SDL.h>

#include <string_view>

#include "sdl/platform.h"
#include "window/pacer.h"
#include "window/seams.h"

namespace cvvd {

// The program's real window over SDL, shown at the size that keeps the
// picture its size in inches on this screen, with the ways of its window
// system (how it presents, how it waits) chosen once, by the platform, as it
// opens. It needs the display opened (a DisplayConnection) for as long as it
// lives.
class SdlWindow final {
 public:
  // At 96 dpi: the whole curve, x to 55 and y to 68; scaled on denser screens.
  static constexpr int kWidth = 960;
  static constexpr int kHeight = 660;

  // Throws NoWindow when the window system refuses the window.
  SdlWindow(std::string_view caption, Platform& platform);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // The canvas's mapping at the window's density.
  const PixelMapping& mapping() const { return seams_.mapping; }
  // Where the canvas is to keep its pixels (see Presenter::CanvasStorage).
  std::uint32_t* canvas_storage() { return seams_.presenter->CanvasStorage(); }
  // The display's refresh period.
  Pacer::Clock::duration frame_period() const;

  // The window's seam, for the frame loop.
  Presenter& presenter() { return *seams_.presenter; }
  EventSource& events() { return *seams_.events; }

 private:
  static SDL_Window* Open(std::string_view caption, const Desktop& desktop, Platform& platform);

  Desktop desktop_;
  SDL_Window* window_;
  Seams seams_;
};

}  // namespace cvvd
