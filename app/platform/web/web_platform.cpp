// The page's window system: SDL's Emscripten driver for the canvas and its
// input, the page's own presenting, and waits that end when input arrives.
#include <SDL.h>
#include <emscripten.h>

#include <chrono>
#include <memory>

#include "sdl/platform.h"
#include "sdl/sdl_events.h"
#include "sdl/sdl_window.h"
#include "web/web_presenter.h"

namespace cvvd {

namespace {

// The density the page asks for: the device's real pixels under the room
// the page gives the picture (its width and the height left beside the
// caption and the buttons, Module.room), at most its desktop size. At a
// pixel ratio of 2 and room for 960 CSS pixels that is 192 dpi; on a phone
// 372 CSS pixels wide at ratio 3, 111. Whole dots per inch, so the mapping
// is the one the desktop has at that density.
// clang-format off
EM_JS(int, cvvd_page_dpi, (int desktop_width), {
  const ratio = window.devicePixelRatio || 1;
  const given = Module["room"] ? Module["room"]() : 0;
  const room = Math.min(given > 0 ? given : desktop_width, desktop_width);
  Module["dpi"] = Math.max(24, Math.floor(96 * ratio * room / desktop_width));
  return Module["dpi"];
});
// clang-format on

// Sleeps until input comes or, given ms >= 0, until that many milliseconds
// have passed; resolves to 1 for input. The page's own listeners end the
// wait, in their capture phase, so they see every key, press and tap before
// SDL's handlers do; the program wakes only after SDL has queued the event
// (a task later). No input, no wake-up: while held there is no timer.
// clang-format off
EM_ASYNC_JS(int, cvvd_wait_for_input, (double ms), {
  const input = Module["input"] || (Module["input"] = (function() {
    const state = {wake : null};
    const woken = function() {
      if (state.wake) setTimeout(state.wake, 0, 1);
      state.wake = null;
    };
    for (const type of["keydown", "keypress", "mousedown", "touchstart", "touchend"]) {
      window.addEventListener(type, woken, {capture : true, passive : true});
    }
    state.woken = woken;
    return state;
  })());
  return new Promise(function(resolve) {
    let timer = 0;
    input.wake = function(value) {
      clearTimeout(timer);
      resolve(value);
    };
    if (ms >= 0) {
      timer = setTimeout(function() {
        input.wake = null;
        resolve(0);
      }, ms);
    }
  });
});
// clang-format on

// The short status line the page reads out: "running" or "suspended".
// clang-format off
EM_JS(void, cvvd_page_state, (int held), {
  if (Module["onState"]) Module["onState"](held ? "suspended" : "running");
});
// clang-format on

class WebEvents final : public EventSource {
 public:
  bool Wait(std::optional<Pacer::Time> until) override {
    SetHeld(!until);
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;  // queued since the last look
    if (!until) return cvvd_wait_for_input(-1) == 1;
    const auto left = *until - Pacer::Clock::now();
    const double ms = left <= Pacer::Clock::duration::zero()
                          ? 0  // a late frame still gives the browser its turn
                          : double(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    return cvvd_wait_for_input(ms) == 1 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void Fetch(std::vector<WindowEvent>& events) override { sdl_.Fetch(events); }

 private:
  void SetHeld(bool held) {
    if (held == held_) return;
    held_ = held;
    cvvd_page_state(held ? 1 : 0);
  }

  SdlEvents sdl_;
  bool held_ = true;  // so that the first wait says "running"
};

}  // namespace

// The page's buttons give their input here: "Suspend" a press of the left
// button (key 0), "Clear Screen (Enter)" Enter (13) and "Quit (Esc)" Esc
// (27). Queued as SDL queues them from the mouse and the keyboard, they
// reach the same handlers, and the wait for input ends.
extern "C" EMSCRIPTEN_KEEPALIVE void cvvd_press_key(int key) {
  SDL_Event event{};
  if (key == 0) {
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.state = SDL_PRESSED;
    event.button.button = SDL_BUTTON_LEFT;
  } else {
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key == 27 ? SDLK_ESCAPE : SDLK_RETURN;
    event.key.keysym.scancode = key == 27 ? SDL_SCANCODE_ESCAPE : SDL_SCANCODE_RETURN;
  }
  SDL_PushEvent(&event);
  // clang-format off
  MAIN_THREAD_EM_ASM({
    if (Module["input"]) Module["input"].woken();
  });
  // clang-format on
}

namespace {

class WebPlatform final : public Platform {
 public:
  // A page scrolls rather than cut the picture off.
  Desktop InspectDesktop() override {
    return {double(cvvd_page_dpi(SdlWindow::kWidth)), false, false};
  }

  Seams PickSeams(SDL_Window* window, double dpi) override {
    const PixelMapping mapping(dpi);
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    return {mapping, std::make_unique<WebPresenter>(width, height), std::make_unique<WebEvents>()};
  }

  // The page shows the program's lines itself.
  bool MessageBoxCanBeAnswered() const override { return false; }
};

}  // namespace

Platform& ThisPlatform() {
  static WebPlatform platform;
  return platform;
}

}  // namespace cvvd
