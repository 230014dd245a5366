/*
 * Starts events and makes the window with plain SDL calls, and words a failed start, adding in
 * brackets what was written meanwhile unless that is empty.
 */
#include "sdl/platform.h"

namespace cvvd {

int Platform::InitSdlEvents() {
  return SDL_InitSubSystem(SDL_INIT_EVENTS);
}

std::string Platform::NoDisplayReason(const std::string& said, int /*error*/) const {
  return said.empty() ? "the window system did not start"
                      : "the window system did not start (" + said + ")";
}

SDL_Window* Platform::MakeWindow(const char* title, int width, int height, Uint32 flags) {
  return SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                          flags);
}

}  // namespace cvvd
