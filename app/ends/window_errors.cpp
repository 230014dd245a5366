/*
 * Words the two failure lines and chooses between them by a flag that, once set, stays set.
 */
#include "ends/window_errors.h"

#include <cstdlib>

#include "ends/stderr_capture.h"

namespace cvvd {

std::string CannotOpenLine(std::string_view why) {
  return "cvvd: cannot open its window: " + std::string(why);
}

std::string LostLine(std::string_view why) {
  return "cvvd: lost its window: " + std::string(why);
}

namespace {
bool window_open = false;
}

void NoteWindowOpen() {
  window_open = true;
}

void EndWindowGone(std::string_view why) {
  WriteProgramLine(window_open ? LostLine(why) : CannotOpenLine(why));
  // Runs no destructors or atexit handlers; the line above was written unbuffered.
  std::_Exit(1);
}

}  // namespace cvvd
