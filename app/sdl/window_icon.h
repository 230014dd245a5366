#pragma once

#include <cstdint>
#include <span>

struct SDL_Window;

namespace cvvd {

class Platform;

// One size of the program's icon: size x size pixels, row by row from the
// top, each 0xAARRGGBB with straight (not premultiplied) alpha.
struct IconImage {
  int size;
  const std::uint32_t* argb;
};

// The program's icon at each size compiled into it, smallest first: the PNGs
// the build renders from data/cvvd-small.svg and data/cvvd.svg, so nothing
// is read at run time. Empty in a build made without them.
std::span<const IconImage> IconImages();

// The size given to SDL, which takes one picture for a window (see
// SetWindowIcon).
constexpr int kSdlIconSize = 32;

// Gives the window the program's icon, before it is shown: the platform's
// own way where it has one (Platform::SetIcon: every size at once for X11's
// _NET_WM_ICON, for the window manager to pick the one it draws; on Windows
// the executable's icon, which SDL's window class shows at each size),
// else SDL's one picture, kSdlIconSize, the small drawing's largest (on
// Windows SDL makes it both the title bar's icon, 16 pixels at 96 dpi, an
// exact half of it, and the taskbar's, 32). On Wayland SDL 2.26 sets none:
// the compositor takes the icon from the desktop file the app_id names.
void SetWindowIcon(SDL_Window* window, Platform& platform);

}  // namespace cvvd
