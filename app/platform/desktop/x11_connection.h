#pragma once

#include <optional>
#include <span>
#include <string>

#include "sdl/window_icon.h"

struct SDL_Window;

namespace cvvd {

// From now on, a broken connection to the X server (the server stopped or
// was killed) ends the program at once with its own message on standard
// error and exit status 1, and X errors that only mean a window is already
// gone are let pass. Call it before SDL connects: SDL puts back, when it
// quits, the error handler it found at the start.
void WatchX11Connection();

// Whether an X error, given by the protocol's request and error codes, is
// one to let pass: a BadWindow from SendEvent. SDL wakes its own event wait
// by sending its window an event over a second connection; as the window is
// destroyed at the end, that event can reach the server after the window is
// gone, and Xlib's default handler would end the program with status 1.
bool IsHarmlessX11Error(int request_code, int error_code);

// Whether an X error means the window is gone: BadWindow or BadDrawable on
// any request but that one. The program ends at once with its own line.
bool MeansWindowGone(int request_code, int error_code);

// Looks at the X desktop once, before the window opens. Returns the density
// it asks for: its Xft.dpi resource (desktops set it when they scale), or 96
// when that is absent or makes no sense. Also notes whether the server is
// XWayland, so that a lost window is reported in those terms.
double InspectX11Desktop();
// When the X display name asks for a screen the display does not have
// (":0.5"), says so; nothing when it has it or does not answer.
std::optional<std::string> MissingX11Screen(const std::string& name);

// Why nothing answered on the X display name, where the system can tell:
// a name that is not a display's, a host that is not known, no server
// listening there. Nothing when something listens there (it was silent, or
// failed in another way) or the name is of a form not looked into.
std::optional<std::string> UnreachableX11Display(const std::string& name);

// The colour depth (bits a pixel) of the X display's default screen; 0
// when it does not answer.
int X11ScreenDepth();

// Gives an X11 window every size of the icon at once: _NET_WM_ICON holds
// any number of sizes, each as its width, its height and its pixels, in
// CARDINALs (which Xlib takes as longs), and a title bar shows the 16 pixel
// one as drawn, a task switcher one of the larger. False where the window
// is not an X11 one.
bool SetX11Icons(SDL_Window* window, std::span<const IconImage> images);

// The Xft.dpi value in an X resource database's text, or 0 when there is none.
double XftDpiIn(const char* resources);

}  // namespace cvvd
