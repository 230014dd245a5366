#pragma once

#include <SDL.h>

#include <memory>

#include "window/seams.h"

namespace cvvd {

// The canvas shown on Wayland through shared-memory buffers of the
// compositor's own protocol, at the output's scale, with no OpenGL and no
// SDL window surface: the picture on a surface of its own above the
// window's (so only what changed is damaged and redrawn), paced by the
// compositor's frame callbacks, in two buffers so it never sees one half
// drawn; the window's own surface white beneath, where the window is larger
// than the canvas. Returns nothing where the window is not a Wayland one,
// where the compositor lacks what it needs, or where SDL is built without
// Wayland.
std::unique_ptr<Presenter> MakeWaylandPresenter(SDL_Window* window, int scale,
                                                const PixelRect& canvas);

}  // namespace cvvd
