#include "app/x11_connection.h"

#ifdef CVVD_HAVE_X11
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#endif

namespace cvvd {

#ifdef CVVD_HAVE_X11
namespace {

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
}
#else
void WatchX11Connection() {}
#endif

}  // namespace cvvd
