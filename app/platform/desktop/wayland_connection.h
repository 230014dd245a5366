#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdl/sdl_events.h"
#include "window/seams.h"

namespace cvvd {

// The Wayland display the program connects to: WAYLAND_DISPLAY, or where
// the Wayland library looks when that is not set.
std::string WaylandDisplayName();

// A socket of the program's own connected to the Wayland compositor, which
// says nothing on it: its hang-up is the compositor gone. -1 when it cannot
// be connected (errno says why) or the compositor's socket is not known.
int ConnectWaylandWatch();

// The window's connection to its Wayland compositor, watched from outside
// SDL. Once the compositor has hung up, SDL 2.26 with libdecor's cairo
// plugin can spin for ever in libdecor's dispatch (events left queued on a
// connection that has failed), so the program looks for the hang-up itself
// before it lets SDL read or write, and ends with LostWindow instead. Under
// any other window system, or where SDL is built without Wayland, it
// watches nothing.
class WaylandConnection {
 public:
  explicit WaylandConnection(SDL_Window* window);

  bool watching() const { return fd_ >= 0; }
  // Throws LostWindow when the compositor has hung up or the connection failed.
  void CheckAlive() const;
  // Sends what SDL left unsent, then waits up to timeout_ms (-1: no limit)
  // for the compositor to send something, or for a signal; throws
  // LostWindow when it hung up instead.
  void Wait(int timeout_ms) const;

 private:
  bool Lost() const;  // the connection has failed (SDL reports that as a quit)
  [[noreturn]] void Gone() const;

  void* display_ = nullptr;  // the wl_display
  int fd_ = -1;
};

// Events on Wayland: SDL's queue, but the waiting done on the compositor's
// connection, watched. SDL reads from the connection only while the
// compositor is there.
class WaylandEvents final : public EventSource {
 public:
  WaylandEvents(const WaylandConnection& connection, const Platform* platform)
      : connection_(connection), sdl_(platform) {}
  bool Wait(std::optional<Pacer::Time> until) override;
  void Fetch(std::vector<WindowEvent>& events) override;

 private:
  WaylandConnection connection_;
  SdlEvents sdl_;
};

// Presenting writes to the compositor: each present looks for its hang-up
// first.
class WatchedPresenter final : public Presenter {
 public:
  WatchedPresenter(const WaylandConnection& connection, std::unique_ptr<Presenter> presenter)
      : connection_(connection), presenter_(std::move(presenter)) {}
  void Present(Canvas& canvas, bool all) override {
    connection_.CheckAlive();
    presenter_->Present(canvas, all);
  }
  std::uint32_t* CanvasStorage() override { return presenter_->CanvasStorage(); }

 private:
  WaylandConnection connection_;
  std::unique_ptr<Presenter> presenter_;
};

}  // namespace cvvd
