/*
 * Sets a window's icon through the platform, or failing that copies one of the images into an SDL
 * surface.
 */
#include "sdl/window_icon.h"

#include <SDL.h>

#include <cstddef>
#include <cstring>

#include "sdl/platform.h"

namespace cvvd {

void SetWindowIcon(SDL_Window* window, Platform& platform) {
  const std::span<const IconImage> images = IconImages();
  if (images.empty() || platform.SetIcon(window, images)) return;
  // The largest no larger than kSdlIconSize (else the smallest).
  const IconImage* chosen = nullptr;
  // Relies on the smallest-first order, each later fit replacing the last: 16, 32, 48 gives 32;
  // 48, 64 keeps 48.
  for (const IconImage& image : images) {
    if (chosen == nullptr || image.size <= kSdlIconSize) chosen = &image;
  }
  const int size = chosen->size;
  if (SDL_Surface* surface =
          SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888)) {
    // Row by row, as the surface's pitch may exceed size * 4 bytes.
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
