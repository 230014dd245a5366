#pragma once

#include <SDL.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/canvas.h"
#include "app/display.h"
#include "app/events.h"
#include "app/pacer.h"
#include "app/sdl_events.h"
#include "app/wayland_connection.h"

namespace cvvd {

// The program's real window over SDL: shows the canvas, pumps events, and
// paces the animation. Steps run in a burst of about 1/60 s; then the changed
// part of the canvas is shown, the pump waits for the next frame (waking early
// for input) and fetches the window system's events, once per frame. It
// needs the display opened (a DisplayConnection) for as long as it lives.
class SdlWindow final : public EventPump {
 public:
  static constexpr double kStepsPerSecond = 10472;  // one revolution a second
  // At 96 dpi: the whole curve, x to 55 and y to 68; scaled on denser screens.
  static constexpr int kWidth = 960;
  static constexpr int kHeight = 660;

  // Throws NoWindow when the window system refuses the window.
  explicit SdlWindow(std::string_view caption);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  Canvas& canvas() { return canvas_; }
  void DoEvents(Pass pass, InputHandler& handler) override;
  // Shows what changed on the canvas, or all of it after an exposure.
  void Present();
  // The next Present shows the whole canvas.
  void RepaintAll() { repaint_all_ = true; }

 private:
  struct Opened {
    SDL_Window* window;
    PixelMapping mapping;
    SDL_Renderer* renderer;  // with its texture, where the window has more pixels than units
    SDL_Texture* texture;
  };
  static Opened Open(std::string_view caption);
  explicit SdlWindow(const Opened& opened);
  bool WaitUntil(Pacer::Time until);
  bool WaitOnCompositor(std::optional<Pacer::Time> until);
  void Deliver(InputHandler& handler);
  // The part of a rectangle of the canvas that the surface has.
  static SDL_Rect OnSurface(const SDL_Surface* surface, const PixelRect& rect);
  // Copies a rectangle of the canvas to the surface, converting its pixels,
  // and keeps it among those to show.
  void CopyToSurface(SDL_Surface* surface, const PixelRect& rect);
  // Copies the changed tiles, the surface in the canvas's own layout.
  void CopyChangedTiles(SDL_Surface* surface);
  void PresentThroughRenderer();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;  // only where the window has more pixels than units
  SDL_Texture* texture_ = nullptr;
  WaylandConnection wayland_;
  Canvas canvas_;
  Pacer pacer_;
  bool pacing_ = false;
  bool repaint_all_ = true;
  SDL_Surface* last_surface_ = nullptr;
  std::vector<WindowEvent> batch_;
  std::vector<SDL_Rect> rects_;
};

}  // namespace cvvd
