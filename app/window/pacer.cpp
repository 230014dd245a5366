#include "window/pacer.h"

#include <cmath>

namespace cvvd {

Pacer::Pacer(double steps_per_second, Clock::duration frame_period)
    : rate_(steps_per_second), period_(frame_period) {}

void Pacer::Start(Time now) {
  steps_ = 0;
  next_frame_ = now + period_;
  Anchor(now);
}

void Pacer::Anchor(Time now) {
  anchor_time_ = now;
  anchor_steps_ = steps_;
  quota_ = Quota();
}

// The step count the pace asks for by the time the next frame is shown.
std::int64_t Pacer::Quota() const {
  const double seconds = std::chrono::duration<double>(next_frame_ - anchor_time_).count();
  return anchor_steps_ + static_cast<std::int64_t>(std::floor(seconds * rate_));
}

bool Pacer::StepDone(Time now) {
  return StepDone() || now >= next_frame_;
}

bool Pacer::StepDone() {
  ++steps_;
  return steps_ >= quota_;
}

void Pacer::Held(Time now) {
  FrameDone(now);
  Anchor(now);
}

void Pacer::FrameDone(Time now) {
  if (now < next_frame_) return;  // woken early by an event: the frame goes on
  next_frame_ += period_;
  if (now >= next_frame_) {
    // More than a frame behind (a stall, or a machine too slow for the pace):
    // go on from now instead of racing to catch up.
    next_frame_ = now + period_;
    Anchor(now);
  }
  quota_ = Quota();
}

}  // namespace cvvd
