#include "app/x11_connection.h"

#ifdef CVVD_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cstdio>
#include <cstdlib>
#endif

namespace cvvd {

#ifdef CVVD_HAVE_X11

bool IsHarmlessX11Error(int request_code, int error_code) {
  return request_code == X_SendEvent && error_code == BadWindow;
}

namespace {

XErrorHandler previous_error_handler = nullptr;

int OnError(Display* display, XErrorEvent* error) {
  if (IsHarmlessX11Error(error->request_code, error->error_code)) return 0;
  return previous_error_handler != nullptr ? previous_error_handler(display, error) : 0;
}

// Xlib calls this when the connection breaks. Nothing can be shown any more
// and every X call would fail, so the program ends here, without unwinding
// through SDL.
int LostDisplay(Display* display) {
  std::fprintf(stderr, "cvvd: lost its window: the connection to the display \"%s\" broke\n",
               DisplayString(display));
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

void WatchX11Connection() {
  XSetIOErrorHandler(LostDisplay);
  // Every other error goes on to Xlib's own handler, as before.
  previous_error_handler = XSetErrorHandler(OnError);
}

#else

bool IsHarmlessX11Error(int, int) {
  return false;
}
void WatchX11Connection() {}

#endif

}  // namespace cvvd
