#pragma once

#include <chrono>
#include <cstdint>

namespace cvvd {

// Holds the animation to a fixed number of steps per second against the
// clock. Steps run in a burst, then the frame is shown and the pump waits for
// the next frame. The pace is anchored to a moment and a step count; after a
// hold or a stall it is anchored afresh, so lost time is never made up in a
// burst of steps.
class Pacer {
 public:
  using Clock = std::chrono::steady_clock;
  using Time = Clock::time_point;

  Pacer(double steps_per_second, Clock::duration frame_period);

  void Start(Time now);
  // Counts one finished step. True when this frame's burst is over: enough
  // steps for the frame have run, or the frame's time is up.
  bool StepDone(Time now);
  // The same, between readings of the clock: only the count can end the burst.
  bool StepDone();
  // A pass of the pause gate with the animation held: the pace restarts from here.
  void Held(Time now);
  // The frame has been shown and the wait is over (or woken by an event).
  // Moves on to the next frame once its time has come.
  void FrameDone(Time now);

  Time next_frame() const { return next_frame_; }
  std::int64_t steps() const { return steps_; }
  Clock::duration frame_period() const { return period_; }

 private:
  void Anchor(Time now);
  std::int64_t Quota() const;

  double rate_;
  Clock::duration period_;
  Time anchor_time_{};
  std::int64_t anchor_steps_ = 0;
  std::int64_t steps_ = 0;
  std::int64_t quota_ = 0;
  Time next_frame_{};
};

}  // namespace cvvd
