#include "sdl/window_icon.h"

#include <SDL.h>

#ifdef _WIN32
// shellapi.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#endif
#ifdef CVVD_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

#include <cstddef>
#include <cstring>
#include <vector>

namespace cvvd {

namespace {

#ifdef CVVD_HAVE_X11
// _NET_WM_ICON holds any number of sizes, each as its width, its height and
// its pixels, in CARDINALs (which Xlib takes as longs): a title bar shows
// the 16 pixel one as drawn, a task switcher one of the larger.
// False where the window is not an X11 one.
bool SetX11Icons(SDL_Window* window, std::span<const IconImage> images) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  std::vector<long> property;
  for (const IconImage& image : images) {
    property.push_back(image.size);
    property.push_back(image.size);
    property.insert(property.end(), image.argb,
                    image.argb + static_cast<std::ptrdiff_t>(image.size) * image.size);
  }
  Display* display = info.info.x11.display;
  XChangeProperty(display, info.info.x11.window, XInternAtom(display, "_NET_WM_ICON", False),
                  XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(property.data()),
                  static_cast<int>(property.size()));
  return true;
}
#endif

#ifdef _WIN32
// Whether the executable carries an icon of its own (an .ico among its
// resources): SDL's window class takes its first one, at the title bar's size
// and the taskbar's, which is better than any one picture.
bool ExecutableHasIcon() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return length > 0 && length < MAX_PATH && ExtractIconExW(path, -1, nullptr, nullptr, 0) > 0;
}
#endif

}  // namespace

void SetWindowIcon(SDL_Window* window) {
#ifdef _WIN32
  if (ExecutableHasIcon()) return;
#endif
  const std::span<const IconImage> images = IconImages();
  if (images.empty()) return;
#ifdef CVVD_HAVE_X11
  // Every size at once; SDL's icon would be one of them, sent first.
  if (SetX11Icons(window, images)) return;
#endif
  // The largest no larger than kSdlIconSize (else the smallest).
  const IconImage* chosen = nullptr;
  for (const IconImage& image : images) {
    if (chosen == nullptr || image.size <= kSdlIconSize) chosen = &image;
  }
  if (chosen == nullptr) return;
  const int size = chosen->size;
  if (SDL_Surface* surface =
          SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888)) {
    for (int y = 0; y < size; ++y) {
      std::memcpy(
          static_cast<Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch,
          chosen->argb + static_cast<std::ptrdiff_t>(y) * size, size * sizeof(std::uint32_t));
    }
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
  }
}

}  // namespace cvvd
