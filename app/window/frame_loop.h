#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "canvas/canvas.h"
#include "window/events.h"
#include "window/pacer.h"
#include "window/seams.h"

namespace cvvd {

// One revolution a second.
inline constexpr double kStepsPerSecond = 10472;

// The pause gate's event processing, over any window system's seam. Steps run in a
// burst of about a frame; then the last step is drawn in full, the picture
// is shown, the loop sleeps until the next frame (waking early for input),
// and what came meanwhile is handed to the handlers: once a frame. Held, it
// shows the picture and sleeps until input comes, with no timer at all.
class FrameLoop final : public EventPump {
 public:
  using Clock = std::function<Pacer::Time()>;

  FrameLoop(Canvas& canvas, Presenter& presenter, EventSource& events,
            Pacer::Clock::duration frame_period, Clock clock = Pacer::Clock::now);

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
  Presenter& presenter_;
  EventSource& events_;
  Clock clock_;
  Pacer pacer_;
  bool pacing_ = false;
  int steps_unclocked_ = 0;
  bool repaint_all_ = true;  // the next present shows the whole canvas
  std::vector<WindowEvent> batch_;
};

}  // namespace cvvd
