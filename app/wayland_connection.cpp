#include "app/wayland_connection.h"

#ifdef CVVD_HAVE_WAYLAND
#include <SDL_syswm.h>
#include <wayland-client.h>
#endif

namespace cvvd {

bool WaylandConnectionLost([[maybe_unused]] SDL_Window* window) {
#if defined(CVVD_HAVE_WAYLAND) && defined(SDL_VIDEO_DRIVER_WAYLAND)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) {
    return false;
  }
  return wl_display_get_error(info.info.wl.display) != 0;
#else
  return false;
#endif
}

}  // namespace cvvd
