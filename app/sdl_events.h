#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace cvvd {

// A window-system event in the program's own terms.
struct WindowEvent {
  enum class Kind { kKey, kMouseDown, kClose, kRepaint };
  Kind kind;
  std::int16_t code = 0;  // kKey: the character code
  int button = 0;         // kMouseDown: 1 left, 2 right, 4 middle, 8 and 16 the side buttons
  int shift = 0;          // kMouseDown: 1 Shift, 2 Ctrl, 4 Alt
  int px = 0, py = 0;     // kMouseDown: pixel position in the client area
};

// The one place that turns SDL's events into the program's. Keys deliver a
// character code: Return and keypad Enter 13, Esc 27, Backspace 8, Tab 9, a
// typed character its UTF-16 code unit(s). Keys that type nothing deliver
// nothing; a held key delivers its character at every repeat. Any mouse
// button press in the client area is a press. Exposure and size changes ask
// for a repaint from the canvas.
void TranslateEvent(const SDL_Event& event, std::vector<WindowEvent>& out);

}  // namespace cvvd
