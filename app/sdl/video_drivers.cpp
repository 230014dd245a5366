/*
 * Answers by name which SDL video drivers the environment asks for, which SDL has, which show
 * nothing and which one runs.
 */
#include "sdl/video_drivers.h"

#include <SDL.h>

#include <cstdlib>

namespace cvvd {

std::vector<std::string> NamedDrivers() {
  std::vector<std::string> names;
  const char* value = std::getenv("SDL_VIDEODRIVER");
  for (std::string rest = value != nullptr ? value : ""; !rest.empty();) {
    const std::size_t comma = rest.find(',');
    // An empty name is dropped: "x11,,wayland" gives x11 and wayland. With no comma left, comma is
    // npos and substr takes the rest.
    if (comma != 0) names.push_back(rest.substr(0, comma));
    rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
  }
  return names;
}

bool HasDriver(const std::string& driver) {
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    if (SDL_strcasecmp(SDL_GetVideoDriver(i), driver.c_str()) == 0) return true;
  }
  return false;
}

bool ShowsNothing(const std::string& driver) {
  return SDL_strcasecmp(driver.c_str(), "offscreen") == 0 ||
         SDL_strcasecmp(driver.c_str(), "dummy") == 0 ||
         SDL_strcasecmp(driver.c_str(), "evdev") == 0;
}

bool DriverIs(const char* name) {
  const char* driver = SDL_GetCurrentVideoDriver();
  // SDL gives null before its video is initialised.
  return driver != nullptr && SDL_strcmp(driver, name) == 0;
}

}  // namespace cvvd
