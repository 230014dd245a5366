#include "desktop/wayland_connection.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ends/window_errors.h"

namespace cvvd {

WaylandConnection::WaylandConnection([[maybe_unused]] SDL_Window* window) {
#ifdef SDL_VIDEO_DRIVER_WAYLAND  // SDL built with its Wayland driver
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) {
    return;
  }
  display_ = info.info.wl.display;
  fd_ = wl_display_get_fd(info.info.wl.display);
#endif
}

std::string WaylandDisplayName() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return name != nullptr && *name != '\0' ? name : "wayland-0";
}

int ConnectWaylandWatch() {
  std::string path = WaylandDisplayName();
  if (path.front() != '/') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return -1;
    path = std::string(runtime) + "/" + path;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

bool WaylandConnection::Lost() const {
  return watching() && wl_display_get_error(static_cast<wl_display*>(display_)) != 0;
}

void WaylandConnection::Gone() const {
  throw LostWindow("the Wayland compositor of \"" + WaylandDisplayName() + "\" went away");
}

void WaylandConnection::CheckAlive() const {
  if (!watching()) return;
  if (Lost()) Gone();
  pollfd watch{fd_, POLLIN, 0};
  if (poll(&watch, 1, 0) == 1 && (watch.revents & (POLLHUP | POLLERR)) != 0) Gone();
}

void WaylandConnection::Wait(int timeout_ms) const {
  if (!watching()) return;
  if (Lost()) Gone();
  if (wl_display_flush(static_cast<wl_display*>(display_)) < 0 && errno != EAGAIN) Gone();
  pollfd watch{fd_, POLLIN, 0};
  // A signal ends the wait too: SDL may have a quit to hand on for it.
  const int ready = poll(&watch, 1, timeout_ms);
  if (ready == 1 && (watch.revents & (POLLHUP | POLLERR)) != 0) Gone();
}

}  // namespace cvvd

namespace cvvd {

// Each pump first hands on what is queued already (some of it perhaps read
// by the graphics driver); the wait goes on until an event comes or the time
// is up (with no time: until an event comes).
bool WaylandEvents::Wait(std::optional<Pacer::Time> until) {
  for (;;) {
    connection_.CheckAlive();
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || sdl_.EndAsked()) return true;
    int ms = -1;
    if (until) {
      const auto left = *until - Pacer::Clock::now();
      if (left <= Pacer::Clock::duration::zero()) return false;
      ms = int(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    }
    connection_.Wait(ms);
  }
}

void WaylandEvents::Fetch(std::vector<WindowEvent>& events) {
  connection_.CheckAlive();
  const std::size_t from = events.size();
  sdl_.Fetch(events);
  for (std::size_t i = from; i < events.size(); ++i) {
    // SDL says "quit" also when the compositor went away under it.
    if (events[i].kind == WindowEvent::Kind::kClose) connection_.CheckAlive();
  }
}

}  // namespace cvvd
