#include "window/pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace cvvd {
namespace {

using namespace std::chrono_literals;
using Time = Pacer::Time;

constexpr double kRate = 10472;

// A simulated machine: each step costs step_cost; the pump then waits for
// the next frame as the real one does.
struct Machine {
  Pacer pacer{kRate, 16667us};
  Time now{};
  std::chrono::nanoseconds step_cost = 1us;
  long frames = 0;

  void Start() { pacer.Start(now); }
  // One burst and one frame; returns the steps in the burst.
  long Frame() {
    const long before = pacer.steps();
    do {
      now += step_cost;
    } while (!pacer.StepDone(now));
    now = std::max(now, pacer.next_frame());
    pacer.FrameDone(now);
    ++frames;
    return pacer.steps() - before;
  }
  void RunFor(std::chrono::nanoseconds span) {
    const Time end = now + span;
    while (now < end) Frame();
  }
};

TEST(Pacer, HoldsTheRateAgainstTheClock) {
  Machine m;
  m.Start();
  const Time start = m.now;
  m.RunFor(10s);
  const double seconds = std::chrono::duration<double>(m.now - start).count();
  EXPECT_NEAR(m.pacer.steps() / seconds, kRate, kRate * 0.001);
  EXPECT_NEAR(m.frames / seconds, 60, 0.5);
}

TEST(Pacer, GoesOnFromTheMomentAfterAHoldOrAStall) {
  Machine m;
  m.Start();
  m.RunFor(1s);
  // Held for two seconds: the gate passes once a frame.
  const Time held_until = m.now + 2s;
  while (m.now < held_until) {
    m.now = m.pacer.next_frame();
    m.pacer.Held(m.now);
  }
  EXPECT_LE(m.Frame(), 176);  // no burst to make up the held time
  // A stall of half a second inside a frame (the window dragged).
  m.now += 500ms;
  m.pacer.FrameDone(m.now);
  EXPECT_LE(m.Frame(), 176);
  const long before = m.pacer.steps();
  const Time from = m.now;
  m.RunFor(5s);
  const double seconds = std::chrono::duration<double>(m.now - from).count();
  EXPECT_NEAR((m.pacer.steps() - before) / seconds, kRate, kRate * 0.005);
}

TEST(Pacer, ASlowMachineStillShowsFramesOften) {
  Machine m;
  m.step_cost = 200us;  // 5000 steps a second at most
  m.Start();
  const Time start = m.now;
  m.RunFor(5s);
  const double seconds = std::chrono::duration<double>(m.now - start).count();
  EXPECT_GE(m.frames / seconds, 30);
  EXPECT_GT(m.pacer.steps() / seconds, 4500);  // as fast as it can
}

TEST(Pacer, AnEarlyWakeKeepsTheFrame) {
  Machine m;
  m.Start();
  m.Frame();
  while (!m.pacer.StepDone(m.now)) m.now += m.step_cost;  // this frame's burst is over
  const Time next = m.pacer.next_frame();
  m.now = next - 5ms;
  m.pacer.FrameDone(m.now);  // input woke the wait early
  EXPECT_EQ(m.pacer.next_frame(), next);
  EXPECT_TRUE(m.pacer.StepDone(m.now));  // so the pump goes back to waiting
}

}  // namespace
}  // namespace cvvd
