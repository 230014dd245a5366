#pragma once

#include <SDL.h>

#include <memory>

#include "window/seams.h"

namespace cvvd {

// The canvas shown in an X11 window through an image of the canvas's own
// size (in shared memory where the server is local), never one of the
// window's: a window made as large as X allows costs no more than one the
// canvas's size. The window's background is white, so the X server itself
// paints what lies beyond the canvas. Returns nothing where the window is
// not an X11 one.
std::unique_ptr<Presenter> MakeX11Presenter(SDL_Window* window, const PixelRect& canvas);

}  // namespace cvvd
