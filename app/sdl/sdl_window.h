#pragma once

#include <SDL.h>

#include <memory>
#include <string_view>

#include "window/frame_loop.h"
#include "sdl/sdl_seams.h"

namespace cvvd {

// The program's real window over SDL, shown at the size that keeps the
// picture its size in inches on this screen, with the ways of its window
// system (how it presents, how it waits) chosen once as it opens. It needs
// the display opened (a DisplayConnection) for as long as it lives.
class SdlWindow final : public WindowSystem {
 public:
  // At 96 dpi: the whole curve, x to 55 and y to 68; scaled on denser screens.
  static constexpr int kWidth = 960;
  static constexpr int kHeight = 660;

  // Throws NoWindow when the window system refuses the window.
  explicit SdlWindow(std::string_view caption);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // The canvas's mapping at the window's density.
  const PixelMapping& mapping() const { return seams_.mapping; }
  // Where the canvas is to keep its pixels (see Presenter::CanvasStorage).
  std::uint32_t* canvas_storage() { return seams_.presenter->CanvasStorage(); }
  // The display's refresh period.
  Pacer::Clock::duration frame_period() const;

  void Present(Canvas& canvas, bool all) override { seams_.presenter->Present(canvas, all); }
  bool Wait(std::optional<Pacer::Time> until) override { return seams_.events->Wait(until); }
  void Fetch(std::vector<WindowEvent>& events) override { seams_.events->Fetch(events); }

 private:
  static SDL_Window* Open(std::string_view caption, const Desktop& desktop);

  Desktop desktop_;
  SDL_Window* window_;
  Seams seams_;
};

}  // namespace cvvd
