// The page's window system: SDL's Emscripten video driver on a canvas.
#include <SDL.h>
#include <emscripten.h>

#include <chrono>
#include <memory>

#include "app/sdl_presenters.h"
#include "app/sdl_seams.h"

namespace cvvd {

namespace {

// In a page, input arrives while the program sleeps and gives the browser
// its turn.
class WebEvents final : public EventSource {
 public:
  bool Wait(std::optional<Pacer::Time> until) override {
    if (!until) {
      // SDL would wait here a millisecond at a time; a sleep of 20 ms
      // between looks will do.
      SDL_PumpEvents();
      while (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) emscripten_sleep(20);
      return true;
    }
    const auto left = *until - Pacer::Clock::now();
    if (left <= Pacer::Clock::duration::zero()) {
      emscripten_sleep(0);  // a late frame still gives the browser its turn
      return true;
    }
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return SDL_WaitEventTimeout(nullptr, static_cast<int>(ms)) == 1;
  }
  void Fetch(std::vector<WindowEvent>& events) override { sdl_.Fetch(events); }

 private:
  SdlEvents sdl_;
};

}  // namespace

// A page scrolls rather than cut the picture off.
Desktop InspectDesktop() {
  return {96, false};
}

Seams PickSeams(SDL_Window* window, double dpi) {
  return {PixelMapping(dpi), std::make_unique<SurfacePresenter>(window),
          std::make_unique<WebEvents>()};
}

// The page shows the program's lines itself.
bool MessageBoxCanBeAnswered() {
  return false;
}

bool ReachStandardError() {
  return true;
}

}  // namespace cvvd
