#include "window/frame_loop.h"

#include <utility>

namespace cvvd {

FrameLoop::FrameLoop(Canvas& canvas, Presenter& presenter, EventSource& events,
                     Pacer::Clock::duration frame_period, Clock clock)
    : canvas_(canvas),
      presenter_(presenter),
      events_(events),
      clock_(std::move(clock)),
      pacer_(kStepsPerSecond, frame_period) {}

void FrameLoop::DoEvents(Pass pass, InputHandler& handler) {
  if (!pacing_) {
    pacer_.Start(clock_());
    pacing_ = true;
  }
  if (pass == Pass::kAfterStep) {
    // The clock is read every few steps only: a step takes about a
    // microsecond, and reading it once cost as much as a tenth of one.
    const bool look = ++steps_unclocked_ >= kStepsPerLook;
    if (look) steps_unclocked_ = 0;
    if (!(look ? pacer_.StepDone(clock_()) : pacer_.StepDone())) return;  // the burst goes on
    steps_unclocked_ = 0;
  }
  handler.FinishPicture();  // the last step, drawn in full
  Show();
  if (pass == Pass::kAfterStep) {
    const bool input = events_.Wait(pacer_.next_frame());
    pacer_.FrameDone(clock_());
    if (input) Deliver(handler);
    return;
  }
  // Held, with the picture shown: nothing to do until input comes. The pace
  // starts again from the moment it is woken.
  events_.Wait(std::nullopt);
  pacer_.Held(clock_());
  Deliver(handler);
}

void FrameLoop::Show() {
  presenter_.Present(canvas_, repaint_all_);
  repaint_all_ = false;
}

void FrameLoop::Deliver(InputHandler& handler) {
  batch_.clear();
  events_.Fetch(batch_);
  for (const WindowEvent& e : batch_) {
    switch (e.kind) {
      case WindowEvent::Kind::kKey:
        handler.KeyPress(e.code);
        break;
      case WindowEvent::Kind::kMouseDown: {
        const UnitPoint at = canvas_.mapping().ToUnits(e.px, e.py);
        handler.MouseDown(e.button, e.shift, at.x, at.y);
        break;
      }
      case WindowEvent::Kind::kClose:
        handler.CloseRequest();
        break;
      case WindowEvent::Kind::kRepaint:
        repaint_all_ = true;
        break;
    }
  }
}

}  // namespace cvvd
