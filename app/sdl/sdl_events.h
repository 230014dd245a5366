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

class Platform;

// From here on only what the program reads goes into SDL's queue, and what
// matters is counted as it comes (see SdlEvents). Once SDL's events run,
// before the window is made: SDL empties its queue as it takes the filter,
// and a Wayland window whose first events go so takes no press after.
void CountWhatComes();

// SDL's own wait and event queue, which every window system has. SDL's queue
// holds 65,535 events and drops what comes after, so only what the program
// reads goes into it (not the pointer's moves, releases or key releases, a
// dozen to each press under a flood), and what matters is counted as it
// comes: presses and the close control. A fetch that found fewer of them in
// the queue than came makes up the rest, so that no press is lost (their
// number decides whether the animation is held) and no close either. With
// a platform, a fetch also ends the program as the close control does when
// the platform's signals asked it to (Platform::EndRequested).
class SdlEvents : public EventSource {
 public:
  explicit SdlEvents(const Platform* platform = nullptr);
  bool Wait(std::optional<Pacer::Time> until) override;
  void Fetch(std::vector<WindowEvent>& events) override;
  // Whether the platform's signals asked the program to end: a wait returns
  // at once for it, and the fetch after says close.
  bool EndAsked() const;

 private:
  const Platform* platform_;
};

}  // namespace cvvd
