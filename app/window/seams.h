#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "canvas/canvas.h"
#include "window/events.h"
#include "window/pacer.h"

namespace cvvd {

// The seam between the frame loop and the window system: how the canvas
// reaches the window, and how the program waits for input and fetches it.
// Each platform gives one of each when its window opens (sdl/platform.h),
// and the two vary apart: a Wayland window may be shown by SDL's own
// presenting and still be waited on by the compositor's connection.
class Presenter {
 public:
  virtual ~Presenter() = default;
  // Shows what changed on the canvas (all of it when asked) and clears the
  // canvas's record of what changed.
  virtual void Present(Canvas& canvas, bool all) = 0;
  // Memory of the canvas's size and layout that the presenter shows with no
  // copy, for the canvas to keep its pixels in; none where it copies them.
  virtual std::uint32_t* CanvasStorage() { return nullptr; }
};

class EventSource {
 public:
  virtual ~EventSource() = default;
  // Sleeps until the given time or until an event comes; with no time, until
  // an event comes. Returns whether there may be events to fetch: false only
  // when the time ran out with none.
  virtual bool Wait(std::optional<Pacer::Time> until) = 0;
  // Appends every event queued, in order, in the program's terms.
  virtual void Fetch(std::vector<WindowEvent>& events) = 0;
};

}  // namespace cvvd
