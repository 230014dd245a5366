#pragma once

#include "sdl/platform.h"

namespace cvvd {

// The program's connection to the display, opened once at start-up before
// the window and closed after it. Opening it also has the platform arrange
// how the program hears of a display that goes away (on X11, a broken
// connection ends the program with its own one-line message, and a write to
// a dead server fails instead of killing the process).
class DisplayConnection {
 public:
  // Throws NoWindow, saying why, when no display answers or one refuses.
  explicit DisplayConnection(Platform& platform);
  ~DisplayConnection();
  DisplayConnection(const DisplayConnection&) = delete;
  DisplayConnection& operator=(const DisplayConnection&) = delete;
};

}  // namespace cvvd
