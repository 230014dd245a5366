// The program built without its icon's pixels: no rsvg-convert or Python to
// make them, or a web page, where SDL sets no window icon.
#include "sdl/window_icon.h"

namespace cvvd {

std::span<const IconImage> IconImages() {
  return {};
}

}  // namespace cvvd
