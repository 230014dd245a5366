// Must not compile: the simulation cannot use SDL, by any path to its header.
#include <SDL2/SDL.h>

#include "sim/surface.h"

int Probe() {
  return SDL_Init(0);
}
