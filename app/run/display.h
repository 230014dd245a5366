#pragma once

#include <string>

#include "ends/window_errors.h"

namespace cvvd {

// The display the program is to show its window on, as named in the
// environment (DISPLAY, else WAYLAND_DISPLAY); "" when none is.
std::string DisplayName();

// The program's connection to the display, opened once at start-up before
// the window and closed after it. Opening it also arranges how the program
// hears of a display that goes away: a broken X connection ends the program
// with its own one-line message, and a write to a dead server fails instead
// of killing the process.
class DisplayConnection {
 public:
  // Throws NoWindow, saying why, when no display answers or one refuses.
  DisplayConnection();
  ~DisplayConnection();
  DisplayConnection(const DisplayConnection&) = delete;
  DisplayConnection& operator=(const DisplayConnection&) = delete;
};

}  // namespace cvvd
