#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "canvas/canvas.h"
#include "window/events.h"
#include "window/pacer.h"

namespace cvvd {

// One revolution a second.
inline constexpr double kStepsPerSecond = 10472;

// What the frame loop asks of the window system.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // Shows what changed on the canvas (all of it when asked), and clears the
  // canvas's record of what changed.
  virtual void Present(Canvas& canvas, bool all) = 0;
  // Sleeps until the given time or until an event comes; with no time, until
  // an event comes. Returns whether there may be events to fetch: false only
  // when the time ran out with none.
  virtual bool Wait(std::optional<Pacer::Time> until) = 0;
  // Appends every event queued, in order.
  virtual void Fetch(std::vector<WindowEvent>& events) = 0;
};

// The pause gate's event processing, over any window system. Steps run in a
// burst of about a frame; then the last step is drawn in full, the picture
// is shown, the loop sleeps until the next frame (waking early for input),
// and what came meanwhile is handed to the handlers: once a frame. Held, it
// shows the picture and sleeps until input comes, with no timer at all.
class FrameLoop final : public EventPump {
 public:
  using Clock = std::function<Pacer::Time()>;

  FrameLoop(Canvas& canvas, WindowSystem& window, Pacer::Clock::duration frame_period,
            Clock clock = Pacer::Clock::now);

  void DoEvents(Pass pass, InputHandler& handler) override;
  // Shows the picture as it stands, as the program ends (a page keeps
  // showing it).
  void ShowLast() { Show(); }

 private:
  void Show();
  void Deliver(InputHandler& handler);

  // Steps between two looks at the clock; the pace's count of steps is
  // checked at every one.
  static constexpr int kStepsPerLook = 16;

  Canvas& canvas_;
  WindowSystem& window_;
  Clock clock_;
  Pacer pacer_;
  bool pacing_ = false;
  int steps_unclocked_ = 0;
  bool repaint_all_ = true;  // the next present shows the whole canvas
  std::vector<WindowEvent> batch_;
};

}  // namespace cvvd
