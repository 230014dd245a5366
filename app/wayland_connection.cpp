/*
 * Watches the Wayland compositor's socket beside SDL and turns its loss into a LostWindow
 * exception. The constructor takes the display and its descriptor from SDL's window information.
 * CheckAlive looks without blocking, Wait sleeps on the descriptor, and both end in Gone on
 * failure.
 */
#include "app/wayland_connection.h"

#include <string>

#include "app/display.h"

#ifdef CVVD_HAVE_WAYLAND
#include <SDL_syswm.h>
#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#endif

namespace cvvd {

WaylandConnection::WaylandConnection([[maybe_unused]] SDL_Window* window) {
#if defined(CVVD_HAVE_WAYLAND) && defined(SDL_VIDEO_DRIVER_WAYLAND)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) {
    return;
  }
  display_ = info.info.wl.display;
  fd_ = wl_display_get_fd(info.info.wl.display);
#endif
}

bool WaylandConnection::Lost() const {
#ifdef CVVD_HAVE_WAYLAND
  if (watching() && wl_display_get_error(static_cast<wl_display*>(display_)) != 0) return true;
#endif
  return false;
}

void WaylandConnection::Gone() const {
  const char* name = SDL_getenv("WAYLAND_DISPLAY");
  throw LostWindow(std::string("the Wayland compositor of \"") +
                   (name != nullptr ? name : "wayland-0") + "\" went away");
}

void WaylandConnection::CheckAlive() const {
  if (!watching()) return;
  if (Lost()) Gone();
#ifdef CVVD_HAVE_WAYLAND
  pollfd watch{fd_, POLLIN, 0};
  // A zero timeout makes poll return at once; POLLHUP and POLLERR are reported even though only
  // POLLIN is asked for.
  if (poll(&watch, 1, 0) == 1 && (watch.revents & (POLLHUP | POLLERR)) != 0) Gone();
#endif
}

void WaylandConnection::Wait([[maybe_unused]] int timeout_ms) const {
#ifdef CVVD_HAVE_WAYLAND
  if (!watching()) return;
  if (Lost()) Gone();
  // Requests still buffered must go out before the sleep, or the compositor could not answer them;
  // EAGAIN only means the socket is full.
  if (wl_display_flush(static_cast<wl_display*>(display_)) < 0 && errno != EAGAIN) Gone();
  pollfd watch{fd_, POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&watch, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  if (ready == 1 && (watch.revents & (POLLHUP | POLLERR)) != 0) Gone();
#endif
}

}  // namespace cvvd
