#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "window/events.h"

namespace cvvd {

// The one place that turns SDL's events into the program's. Keys deliver a
// character code: Return and keypad Enter 13, Esc 27, Backspace 8, Tab 9, a
// typed character its UTF-16 code unit(s). Keys that type nothing deliver
// nothing; a held key delivers its character at every repeat. Any mouse
// button press in the client area is a press. Exposure and size changes ask
// for a repaint from the canvas.
void TranslateEvent(const SDL_Event& event, std::vector<WindowEvent>& out);

}  // namespace cvvd
