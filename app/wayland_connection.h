#pragma once

#include <SDL.h>

namespace cvvd {

// Whether the window's Wayland compositor connection has failed: the
// compositor quit, or it cut the program off. False under any other
// window system, or where the program is built without Wayland.
bool WaylandConnectionLost(SDL_Window* window);

}  // namespace cvvd
