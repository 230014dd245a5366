#pragma once

#include <string>
#include <vector>

namespace cvvd {

// The video drivers SDL_VIDEODRIVER names, in the order SDL tries them.
std::vector<std::string> NamedDrivers();
// Whether SDL has a video driver of that name (in any case).
bool HasDriver(const std::string& driver);
// SDL's drivers that show no window: they draw into memory, or nowhere.
bool ShowsNothing(const std::string& driver);
// Whether the video driver SDL runs is the one named.
bool DriverIs(const char* name);

}  // namespace cvvd
