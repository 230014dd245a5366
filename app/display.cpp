#include "app/display.h"

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "app/stderr_capture.h"
#include "app/x11_connection.h"

namespace cvvd {

namespace {

// SDL falls back to drivers that show nothing when no display answers.
bool ShowsNothing(const char* driver) {
  return driver == nullptr || SDL_strcmp(driver, "offscreen") == 0 ||
         SDL_strcmp(driver, "dummy") == 0;
}

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

std::string DisplayName() {
  return Set("DISPLAY")           ? std::getenv("DISPLAY")
         : Set("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY")
                                  : "";
}

// said: what the window system's libraries wrote while trying, on one line.
std::string NoDisplayReason(const std::string& said) {
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
    return "no display to show it on (DISPLAY is not set)";
  }
  const std::string name = DisplayName();
  if (!said.empty()) return "the display \"" + name + "\" refused the connection (" + said + ")";
  return "the display \"" + name + "\" does not answer";
}

}  // namespace

DisplayConnection::DisplayConnection() {
  // SDL drops a press that comes within 10 ms of the window gaining focus.
  // Events are fetched once a frame, so the click that focuses the window
  // always looks that close to it, and would be lost.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
#ifdef _WIN32
  // Each monitor's own density, in real pixels, rather than the system's
  // stretching of a window drawn at 96 dpi.
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
#endif
#ifdef __linux__
  // Without a Wayland session, probing for one only prints its own complaint.
  if (!Set("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
#endif
#ifdef SIGPIPE
  // The X library writes to its socket without MSG_NOSIGNAL: a write after
  // the server died would end the program by SIGPIPE, silently, before it
  // could say anything. Ignored, the write fails and the program reports it.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  WatchX11Connection();  // before SDL connects, so that SDL keeps the handlers
  // A display that refuses the connection says why on standard error; that
  // reason goes into the program's own one-line message instead.
  StderrCapture capture;
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || ShowsNothing(SDL_GetCurrentVideoDriver())) {
    const std::string said = OneLine(capture.Take());
    SDL_Quit();
    throw NoWindow(NoDisplayReason(said));
  }
  // An 8-bit (paletted) screen has no pixel format SDL can show a picture in.
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0 &&
      (SDL_BITSPERPIXEL(mode.format) < 15 || SDL_ISPIXELFORMAT_INDEXED(mode.format))) {
    SDL_Quit();
    throw NoWindow("the display \"" + DisplayName() +
                   "\" shows too few colours (the program needs 15-bit colour or more)");
  }
}

DisplayConnection::~DisplayConnection() {
  SDL_Quit();
}

}  // namespace cvvd
