/*
 * Ends the program with a plain message when its X window or connection is lost, and answers
 * questions about an X display through short-lived connections of its own. WatchX11Connection
 * installs two handlers in Xlib: OnError sorts protocol errors into ignored, fatal and passed on,
 * and LostDisplay handles a broken connection. InspectX11Desktop must run before an error arrives
 * if OnError is to name XWayland, since the two share a flag. The probing functions return nothing
 * when they cannot tell, so an answer from them is a definite finding. SetX11Icons works on SDL's
 * own connection instead, and leaves it open.
 */
#include "desktop/x11_connection.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#ifdef CVVD_HAVE_XRANDR
#include <X11/extensions/Xrandr.h>
#endif

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ends/window_errors.h"

namespace cvvd {

bool IsHarmlessX11Error(int request_code, int error_code) {
  return request_code == X_SendEvent && error_code == BadWindow;
}

bool MeansWindowGone(int request_code, int error_code) {
  return !IsHarmlessX11Error(request_code, error_code) &&
         (error_code == BadWindow || error_code == BadDrawable);
}

namespace {

// Null until WatchX11Connection has run; OnError then answers 0 for an error it does not know.
XErrorHandler previous_error_handler = nullptr;
bool server_is_xwayland = false;  // as InspectX11Desktop found it

int OnError(Display* display, XErrorEvent* error) {
  // This test comes first because the harmless error is itself a BadWindow.
  if (IsHarmlessX11Error(error->request_code, error->error_code)) return 0;
  if (MeansWindowGone(error->request_code, error->error_code)) {
    // The program has one window, and SDL's requests name only it: another
    // client destroyed it, or XWayland did as its compositor quit. Nothing
    // is left to show, so the program ends here.
    const std::string name = DisplayString(display);
    if (server_is_xwayland) {
      // EndWindowGone does not return, so the general message below is not given as well.
      EndWindowGone(
          "XWayland on the display \"" + name +
          "\" took it away (its Wayland compositor quit, or another program destroyed it)");
    }
    EndWindowGone("another program destroyed it on the display \"" + name + "\"");
  }
  return previous_error_handler != nullptr ? previous_error_handler(display, error) : 0;
}

// Xlib calls this when the connection breaks. Nothing can be shown any more
// and every X call would fail, so the program ends here, without unwinding
// through SDL.
int LostDisplay(Display* display) {
  // There is no value to return here, which holds because EndWindowGone never comes back to Xlib.
  EndWindowGone("the connection to the display \"" + std::string(DisplayString(display)) +
                "\" broke");
}

// XWayland names its RandR outputs XWAYLAND0, XWAYLAND1, ...
bool NamesXWaylandOutputs(Display* display) {
#ifdef CVVD_HAVE_XRANDR
  // The Current variant returns what the server already knows, without making it probe the
  // hardware for outputs.
  XRRScreenResources* screen = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
  if (screen == nullptr) return false;
  bool xwayland = false;
  for (int i = 0; i < screen->noutput && !xwayland; ++i) {
    if (XRROutputInfo* output = XRRGetOutputInfo(display, screen, screen->outputs[i])) {
      // Eight characters compare the prefix alone, so XWAYLAND0 and XWAYLAND12 both match.
      xwayland = std::strncmp(output->name, "XWAYLAND", 8) == 0;
      XRRFreeOutputInfo(output);
    }
  }
  XRRFreeScreenResources(screen);
  return xwayland;
#else
  (void)display;
  return false;
#endif
}

}  // namespace

// To be called once: a second call would store OnError as its own predecessor, and an unrecognised
// error would then recurse without end.
void WatchX11Connection() {
  XSetIOErrorHandler(LostDisplay);
  // Every other error goes on to Xlib's own handler, as before.
  previous_error_handler = XSetErrorHandler(OnError);
}

double InspectX11Desktop() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 96;
  // The resource string belongs to the display, so it is parsed before XCloseDisplay and not freed
  // here.
  const double dpi = XftDpiIn(XResourceManagerString(display));
  server_is_xwayland = NamesXWaylandOutputs(display);
  XCloseDisplay(display);
  // A resource of 192 is returned as it is; 0 (no Xft.dpi found), 10 or 2000 falls outside the
  // range and gives 96.
  return dpi >= 24 && dpi <= 960 ? dpi : 96;
}

std::optional<std::string> MissingX11Screen(const std::string& name) {
  // The screen is what follows the last dot after the display number.
  const std::size_t colon = name.rfind(':');
  const std::size_t dot = name.rfind('.');
  // A dot before the colon belongs to the host: in "a.b:0" the dot is at 1 and the colon at 3, so
  // no screen was asked for.
  if (colon == std::string::npos || dot == std::string::npos || dot < colon) return std::nullopt;
  const std::string server = name.substr(0, dot);
  const int screen = std::atoi(name.c_str() + dot + 1);
  // Opened without the screen suffix, because opening a display by a screen it lacks fails and
  // would leave no count to report.
  Display* display = XOpenDisplay(server.c_str());
  if (display == nullptr) return std::nullopt;
  const int screens = ScreenCount(display);
  XCloseDisplay(display);
  // Screens count from 0: with ":0.5" and one screen, 5 is not below 1, so it is missing.
  if (screen < screens) return std::nullopt;
  return "the display \"" + server + "\" has no screen " + std::to_string(screen) + " (it has " +
         std::to_string(screens) + ")";
}

namespace {

// Whether a stream socket to the address could be connected; errno says why
// not.
bool Connects(int family, const sockaddr* address, socklen_t length) {
  const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected = connect(fd, address, length) == 0;
  // close may overwrite errno, which callers read to tell a refusal from other failures.
  const int error = errno;
  close(fd);
  errno = error;
  return connected;
}

// ENOENT means there is no socket file; ECONNREFUSED means the address has no listener, as with a
// file left by a dead server.
bool NothingListens(int error) {
  return error == ECONNREFUSED || error == ENOENT;
}

}  // namespace

std::optional<std::string> UnreachableX11Display(const std::string& name) {
  const std::string quoted = "\"" + name + "\"";
  const std::size_t colon = name.rfind(':');
  const std::size_t digits =
      colon == std::string::npos ? 0 : std::strspn(name.c_str() + colon + 1, "0123456789");
  // Indexing at most reaches name.size(), where a std::string yields '\0'. For "host:0.1" the
  // colon is at 4, digits is 1 and after is '.'.
  const char after = colon == std::string::npos ? '\0' : name[colon + 1 + digits];
  if (colon == std::string::npos || digits == 0 || (after != '\0' && after != '.')) {
    return quoted + " is not the name of an X display (they look like \":0\" or \"host:0\")";
  }
  const std::string host = name.substr(0, colon);
  const int number = std::atoi(name.c_str() + colon + 1);
  const std::string nobody = "no X server listens on the display " + quoted;
  if (host.empty() || host == "unix") {
    // The abstract socket first, then the file, as Xlib tries them.
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    for (const bool abstract : {true, false}) {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // An abstract name starts with a zero byte, which the cleared address already holds, so the
      // path goes in one byte later.
      std::memcpy(address.sun_path + (abstract ? 1 : 0), path.c_str(), path.size());
      // The length marks where an abstract name ends, so it must be exact: for display 0 the path
      // has 17 bytes, plus one for the leading zero.
      const socklen_t length =
          socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
      if (Connects(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length)) {
        return std::nullopt;
      }
      // Another error, such as a denied permission, does not prove that no server is there, so
      // nothing is claimed.
      if (!NothingListens(errno)) return std::nullopt;
    }
    return nobody;
  }
  // The host is not empty here, which front() needs.
  if (host.find('/') != std::string::npos || host.front() == '[') return std::nullopt;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // X servers take TCP connections on port 6000 plus the display number, so "host:1" is tried on
  // 6001.
  const std::string port = std::to_string(6000 + number);
  const int looked = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (looked == EAI_NONAME || looked == EAI_NODATA) {
    return "the host \"" + host + "\" of the display " + quoted + " is not known";
  }
  if (looked != 0) return std::nullopt;
  // Stays true only if all the addresses refuse; one that connects or fails differently ends the
  // search. errno is read just after a failed Connects.
  bool refused = true;
  for (const addrinfo* a = found; a != nullptr && refused; a = a->ai_next) {
    if (Connects(a->ai_family, a->ai_addr, a->ai_addrlen) || errno != ECONNREFUSED) {
      refused = false;
    }
  }
  freeaddrinfo(found);
  return refused ? std::optional<std::string>(nobody) : std::nullopt;
}

int X11ScreenDepth() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 0;
  const int depth = DefaultDepth(display, DefaultScreen(display));
  XCloseDisplay(display);
  return depth;
}

bool SetX11Icons(SDL_Window* window, std::span<const IconImage> images) {
  SDL_SysWMinfo info;
  // SDL checks this version before it fills in the structure, so it must be set first.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  std::vector<long> property;
  for (const IconImage& image : images) {
    // Icons are square, so the size serves as width and height; a 16 pixel icon takes 2 + 256 =
    // 258 entries.
    property.push_back(image.size);
    property.push_back(image.size);
    property.insert(property.end(), image.argb,
                    image.argb + static_cast<std::ptrdiff_t>(image.size) * image.size);
  }
  Display* display = info.info.x11.display;
  // The length passed counts longs, not bytes, and replacing the property drops icons set earlier.
  XChangeProperty(display, info.info.x11.window, XInternAtom(display, "_NET_WM_ICON", False),
                  XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(property.data()),
                  static_cast<int>(property.size()));
  return true;
}

// Walks the text line by line without changing it. "Xft.dpi:\t96\nXft.dpi:\t144\n" gives 96, then
// 144, which is returned.
double XftDpiIn(const char* resources) {
  if (resources == nullptr) return 0;
  // Lines "name:\tvalue"; the last one for Xft.dpi wins, as in the resource manager.
  double dpi = 0;
  for (const char* line = resources; *line != '\0';) {
    const char* end = std::strchr(line, '\n');
    if (end == nullptr) end = line + std::strlen(line);
    const std::string text(line, end);
    const std::string key = "Xft.dpi:";
    if (text.compare(0, key.size(), key) == 0) {
      char* parsed = nullptr;
      const double v = std::strtod(text.c_str() + key.size(), &parsed);
      // A value with no number, or an infinite one, leaves the earlier result standing. Range is
      // not checked here; InspectX11Desktop does that.
      if (parsed != text.c_str() + key.size() && std::isfinite(v)) dpi = v;
    }
    // Stepping past the newline, or stopping on the final zero byte, ends the loop even when the
    // last line has no newline.
    line = *end == '\n' ? end + 1 : end;
  }
  return dpi;
}

}  // namespace cvvd
