#include "run/display.h"

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "run/signals.h"
#include "ends/stderr_capture.h"
#include "desktop/x11_connection.h"

namespace cvvd {

namespace {

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// SDL's drivers that show no window: they draw into memory, or nowhere.
bool ShowsNothing(const std::string& driver) {
  return SDL_strcasecmp(driver.c_str(), "offscreen") == 0 ||
         SDL_strcasecmp(driver.c_str(), "dummy") == 0 ||
         SDL_strcasecmp(driver.c_str(), "evdev") == 0;
}

// The video drivers SDL_VIDEODRIVER names, in the order SDL tries them.
std::vector<std::string> NamedDrivers() {
  std::vector<std::string> names;
  const char* value = std::getenv("SDL_VIDEODRIVER");
  for (std::string rest = value != nullptr ? value : ""; !rest.empty();) {
    const std::size_t comma = rest.find(',');
    if (comma != 0) names.push_back(rest.substr(0, comma));
    rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
  }
  return names;
}

bool Has(const std::string& driver) {
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    if (SDL_strcasecmp(SDL_GetVideoDriver(i), driver.c_str()) == 0) return true;
  }
  return false;
}

// Why SDL_VIDEODRIVER keeps the program from a window, when it does: it
// names no driver that shows one.
std::optional<std::string> DriverProblem() {
  const std::vector<std::string> named = NamedDrivers();
  if (named.empty()) return std::nullopt;
  for (const std::string& name : named) {
    if (Has(name) && !ShowsNothing(name)) return std::nullopt;
  }
  const std::string& first = named.front();
  if (Has(first)) {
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

// Whether the program is to reach only a Wayland compositor: SDL_VIDEODRIVER
// says so, or a Wayland session has no X display beside it.
bool WaylandOnly() {
  const std::vector<std::string> named = NamedDrivers();
  if (!named.empty()) {
    for (const std::string& name : named) {
      if (SDL_strcasecmp(name.c_str(), "wayland") != 0) return false;
    }
    return true;
  }
  return Set("WAYLAND_DISPLAY") && !Set("DISPLAY");
}

// said: what the window system's libraries wrote while trying, on one line.
std::string NoDisplayReason(const std::string& said) {
  if (WaylandOnly()) {
    const std::string name = Set("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "wayland-0";
    if (!Set("XDG_RUNTIME_DIR") && name.front() != '/') {
      return "XDG_RUNTIME_DIR is not set, so the Wayland display " + Quoted(name) +
             " cannot be found";
    }
    if (!said.empty()) return "the Wayland display " + Quoted(name) + " refused it (" + said + ")";
    return "the Wayland display " + Quoted(name) + " does not answer";
  }
  if (!Set("DISPLAY")) return "no display to show it on (DISPLAY is not set)";
  const std::string name = std::getenv("DISPLAY");
  if (!said.empty())
    return "the display " + Quoted(name) + " refused the connection (" + said + ")";
  if (const std::optional<std::string> screen = MissingX11Screen(name)) return *screen;
  return "the display " + Quoted(name) + " does not answer";
}

#ifdef __linux__
// The desktop file's name (data/org.cvvd.Cvvd.desktop, installed as
// org.cvvd.Cvvd.desktop), which docks and task switchers match the window
// to its menu entry and icon by: its X11 class (both fields of WM_CLASS) and
// its Wayland app_id.
constexpr const char* kAppId = "org.cvvd.Cvvd";

// SDL 2.26 reads the X11 class and the app_id from its environment alone, as
// its video starts. The user's own choice stands; SDL's Wayland driver also
// takes SDL_VIDEO_X11_WMCLASS when SDL_VIDEO_WAYLAND_WMCLASS is not set, so a
// class given for X11 alone is the app_id too.
void NameWindowClass() {
  if (Set("SDL_VIDEO_X11_WMCLASS")) return;
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", kAppId, 1);
  if (!Set("SDL_VIDEO_WAYLAND_WMCLASS")) SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", kAppId, 1);
}
#endif

// Formats a picture can be shown in: direct colour of 15 bits or more,
// which SDL converts the canvas's pixels to.
bool CanShow(Uint32 format) {
  if (SDL_ISPIXELFORMAT_INDEXED(format) || SDL_BITSPERPIXEL(format) < 15) return false;
  Uint32 from = 0x00FF8040, to = 0;
  return SDL_BYTESPERPIXEL(format) <= 4 &&
         SDL_ConvertPixels(1, 1, SDL_PIXELFORMAT_RGB888, &from, 4, format, &to, 4) == 0;
}

}  // namespace

std::string DisplayName() {
  if (WaylandOnly()) return Set("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "wayland-0";
  return Set("DISPLAY")           ? std::getenv("DISPLAY")
         : Set("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY")
                                  : "";
}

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
  NameWindowClass();
#endif
#ifdef SIGPIPE
  // The X library writes to its socket without MSG_NOSIGNAL: a write after
  // the server died would end the program by SIGPIPE, silently, before it
  // could say anything. Ignored, the write fails and the program reports it.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  if (const std::optional<std::string> problem = DriverProblem()) throw NoWindow(*problem);
  WatchX11Connection();  // before SDL connects, so that SDL keeps the handlers
  // A display that refuses the connection says why on standard error; that
  // reason goes into the program's own one-line message instead.
  StderrCapture capture;
  // With no display to reach, SDL falls back to a driver that shows nothing.
  if (InitSdlEventsKeepingSignals() != 0 || SDL_Init(SDL_INIT_VIDEO) != 0 ||
      SDL_GetCurrentVideoDriver() == nullptr || ShowsNothing(SDL_GetCurrentVideoDriver())) {
    const std::string said = OneLine(capture.Take());
    SDL_Quit();
    throw NoWindow(NoDisplayReason(said));
  }
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && !CanShow(mode.format)) {
    const std::string name = Quoted(DisplayName());
    // An 8-bit (paletted) screen has too few colours for the picture; SDL
    // knows no pixel format for some others (30-bit colour).
    const int depth = SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0 ? X11ScreenDepth() : 0;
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
  SDL_Quit();
}

}  // namespace cvvd
