// Opens and closes the program's window as the program does, then makes the
// X server answer a SendEvent to a window that is gone, as it may answer
// SDL's last wake-up. Prints "survived" if the program would have lived on.
#include <cstdio>

#include "canvas/canvas.h"
#include "run/display.h"
#include "sdl/platform.h"
#include "sdl/sdl_window.h"

// After the program's headers: X.h defines names such as KeyPress as numbers.
#include <X11/Xlib.h>

int main() {
  {
    const cvvd::DisplayConnection connection(cvvd::ThisPlatform());
    cvvd::SdlWindow window("probe", cvvd::ThisPlatform());
    cvvd::Canvas canvas(window.mapping());
    window.presenter().Present(canvas, true);
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 3;
  const Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(display, gone);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = gone;
  event.xclient.format = 32;
  XSendEvent(display, gone, False, NoEventMask, &event);
  XSync(display, False);  // the error comes back here
  std::puts("survived");
  XCloseDisplay(display);
  return 0;
}
