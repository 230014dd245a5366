// Preloaded into the program by the Wayland suite, to run it as it runs
// with an SDL of 2.30.0 or later: what SDL_GetVersion says there.
#include <SDL_version.h>

extern "C" __attribute__((visibility("default"))) void SDL_GetVersion(SDL_version* version) {
  version->major = 2;
  version->minor = 30;
  version->patch = 0;
}
