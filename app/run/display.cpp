#include "run/display.h"

#include <SDL.h>

#include <cerrno>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "ends/stderr_capture.h"
#include "ends/window_errors.h"
#include "sdl/sdl_events.h"
#include "sdl/video_drivers.h"

namespace cvvd {

namespace {

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// Why SDL_VIDEODRIVER keeps the program from a window, when it does: it
// names no driver that shows one.
std::optional<std::string> DriverProblem() {
  const std::vector<std::string> named = NamedDrivers();
  if (named.empty()) return std::nullopt;
  for (const std::string& name : named) {
    if (HasDriver(name) && !ShowsNothing(name)) return std::nullopt;
  }
  const std::string& first = named.front();
  if (HasDriver(first)) {
    return "SDL_VIDEODRIVER names " + Quoted(first) + ", a video driver that shows no window";
  }
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    if (ShowsNothing(SDL_GetVideoDriver(i))) continue;
    drivers += (drivers.empty() ? "" : ", ") + std::string(SDL_GetVideoDriver(i));
  }
  return "SDL_VIDEODRIVER names " + Quoted(first) + ", which is not a video driver (there are " +
         drivers + ")";
}

// Formats a picture can be shown in: direct colour of 15 bits or more,
// which SDL converts the canvas's pixels to.
bool CanShow(Uint32 format) {
  if (SDL_ISPIXELFORMAT_INDEXED(format) || SDL_BITSPERPIXEL(format) < 15) return false;
  Uint32 from = 0x00FF8040, to = 0;
  return SDL_BYTESPERPIXEL(format) <= 4 &&
         SDL_ConvertPixels(1, 1, SDL_PIXELFORMAT_RGB888, &from, 4, format, &to, 4) == 0;
}

}  // namespace

DisplayConnection::DisplayConnection(Platform& platform) {
  // SDL drops a press that comes within 10 ms of the window gaining focus.
  // Events are fetched once a frame, so the click that focuses the window
  // always looks that close to it, and would be lost.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  platform.PrepareVideo();
  if (const std::optional<std::string> problem = DriverProblem()) throw NoWindow(*problem);
  // A display that refuses the connection says why on standard error; that
  // reason goes into the program's own one-line message instead.
  StderrCapture capture;
  // With no display to reach, SDL falls back to a driver that shows nothing.
  if (platform.InitSdlEvents() != 0 || SDL_Init(SDL_INIT_VIDEO) != 0 ||
      SDL_GetCurrentVideoDriver() == nullptr || ShowsNothing(SDL_GetCurrentVideoDriver())) {
    const int error = errno;
    const std::string said = OneLine(capture.Take());
    // SDL is left as it is: the process ends next, and the libraries of a
    // connection that broke as it opened may not survive tearing it down.
    throw NoWindow(platform.NoDisplayReason(said, error));
  }
  CountWhatComes();
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && !CanShow(mode.format)) {
    const std::string name = Quoted(platform.DisplayName());
    // An 8-bit (paletted) screen has too few colours for the picture; SDL
    // knows no pixel format for some others (30-bit colour).
    const int depth = platform.ScreenDepth();
    SDL_Quit();
    if (SDL_ISPIXELFORMAT_INDEXED(mode.format) || (depth > 0 && depth < 15) ||
        (mode.format != SDL_PIXELFORMAT_UNKNOWN && SDL_BITSPERPIXEL(mode.format) < 15)) {
      throw NoWindow("the display " + name +
                     " shows too few colours (the program needs 15-bit colour or more)");
    }
    const std::string shows = depth > 0
                                  ? std::to_string(depth) + "-bit colour"
                                  : std::string("colour as ") + SDL_GetPixelFormatName(mode.format);
    throw NoWindow(
        "the display " + name + " shows " + shows +
        ", which the program cannot draw in (it draws in 15-, 16-, 24- or 32-bit colour)");
  }
}

DisplayConnection::~DisplayConnection() {
  // Leaving for a window that could not be opened or was lost, the process
  // ends next: SDL is not torn down, since the libraries of a connection
  // that broke may not survive it (libdecor's, when a compositor died as
  // the window opened).
  if (std::uncaught_exceptions() == 0) SDL_Quit();
}

}  // namespace cvvd
