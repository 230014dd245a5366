/*
 * Words the window failure messages and ends the process when unwinding is impossible.
 */
#include "app/window_errors.h"

#include <cstdio>
#include <cstdlib>

namespace cvvd {

std::string CannotOpenLine(std::string_view why) {
  return "cvvd: cannot open its window: " + std::string(why);
}

std::string LostLine(std::string_view why) {
  return "cvvd: lost its window: " + std::string(why);
}

void EndLost(std::string_view why) {
  std::fprintf(stderr, "%s\n", LostLine(why).c_str());
  std::fflush(stderr);
  // _Exit runs no destructors or atexit handlers, so stderr is flushed first.
  std::_Exit(1);
}

}  // namespace cvvd
