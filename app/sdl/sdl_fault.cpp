/*
 * Throws SDL's current error text as a drawing Fault, after the caller's words.
 */
#include "sdl/sdl_fault.h"

#include <SDL.h>

#include <string>

#include "sim/fault.h"

namespace cvvd {

void FailFromSdl(const char* what) {
  throw Fault(Fault::Kind::kDrawing, std::string(what) + ": " + SDL_GetError());
}

}  // namespace cvvd
