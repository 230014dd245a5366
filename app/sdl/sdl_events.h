#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "window/events.h"
#include "window/pacer.h"
#include "window/seams.h"

namespace cvvd {

// The one place that turns SDL's events into the program's. Keys deliver a
// character code: Return and keypad Enter 13, Esc 27, Backspace 8, Tab 9, a
// typed character its UTF-16 code unit(s). Keys that type nothing deliver
// nothing; a held key delivers its character at every repeat. Any mouse
// button press in the client area is a press. Exposure and size changes ask
// for a repaint from the canvas.
void TranslateEvent(const SDL_Event& event, std::vector<WindowEvent>& out);

// SDL's own wait and event queue, which every window system has.
class SdlEvents : public EventSource {
 public:
  bool Wait(std::optional<Pacer::Time> until) override;
  void Fetch(std::vector<WindowEvent>& events) override;
};

}  // namespace cvvd
