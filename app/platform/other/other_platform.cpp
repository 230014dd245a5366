// Any other system SDL runs on (macOS, say): SDL's own window surface and
// wait, and nothing of the platform's own.
#include <SDL.h>

#include <memory>

#include "sdl/platform.h"
#include "sdl/sdl_events.h"
#include "sdl/sdl_presenters.h"

namespace cvvd {

namespace {

class OtherPlatform final : public Platform {
 public:
  Desktop InspectDesktop() override { return {96, true, true}; }

  Seams PickSeams(SDL_Window* window, double dpi) override {
    return {PixelMapping(dpi), std::make_unique<SurfacePresenter>(window),
            std::make_unique<SdlEvents>()};
  }

  bool MessageBoxCanBeAnswered() const override { return true; }
};

}  // namespace

Platform& ThisPlatform() {
  static OtherPlatform platform;
  return platform;
}

}  // namespace cvvd
