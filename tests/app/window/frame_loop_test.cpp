// The frame loop over a window system that writes down what it is asked,
// on a clock the test moves.
#include "window/frame_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace cvvd {
namespace {

using namespace std::chrono_literals;

struct Log {
  std::vector<std::string> lines;
  Pacer::Time now{};
};

// Each wait moves the clock to the time waited for, or delivers the events
// queued for it at once.
class FakeWindow final : public Presenter, public EventSource {
 public:
  explicit FakeWindow(Log& log) : log_(log) {}
  void Present(Canvas& canvas, bool all) override {
    log_.lines.push_back(all ? "present all" : "present");
    canvas.ClearChanged();
  }
  bool Wait(std::optional<Pacer::Time> until) override {
    log_.lines.push_back(until ? "wait for the frame" : "wait for input");
    if (!queued.empty()) return true;
    if (until) log_.now = std::max(log_.now, *until);
    return false;
  }
  void Fetch(std::vector<WindowEvent>& events) override {
    log_.lines.push_back("fetch");
    events.insert(events.end(), queued.begin(), queued.end());
    queued.clear();
  }
  std::vector<WindowEvent> queued;

 private:
  Log& log_;
};

class Handler final : public InputHandler {
 public:
  explicit Handler(Log& log) : log_(log) {}
  void FinishPicture() override { log_.lines.push_back("finish"); }
  void KeyPress(std::int16_t code) override { log_.lines.push_back("key " + std::to_string(code)); }
  void MouseDown(int button, int, float x, float y) override {
    log_.lines.push_back("press " + std::to_string(button) + " at " + std::to_string(int(x)) + "," +
                         std::to_string(int(y)));
  }
  void CloseRequest() override { log_.lines.push_back("close"); }

 private:
  Log& log_;
};

struct Loop {
  Log log;
  Canvas canvas{100, 100};
  FakeWindow window{log};
  Handler handler{log};
  FrameLoop frames{canvas, window, window, 16667us, [this] { return log.now; }};

  // Steps of 1 us each until the loop presents; returns how many ran.
  int Burst() {
    for (int steps = 1;; ++steps) {
      const std::size_t before = log.lines.size();
      log.now += 1us;
      frames.DoEvents(Pass::kAfterStep, handler);
      if (log.lines.size() != before) return steps;
    }
  }
};

TEST(FrameLoop, ABurstOfStepsThenTheFrameShownAndTheWaitForTheNext) {
  Loop loop;
  const int steps = loop.Burst();
  // A frame's worth of steps at the pace, and nothing asked of the window before.
  EXPECT_NEAR(steps, kStepsPerSecond / 60, 2);
  EXPECT_EQ(loop.log.lines,
            (std::vector<std::string>{"finish", "present all", "wait for the frame"}));
  loop.log.lines.clear();
  EXPECT_NEAR(loop.Burst(), kStepsPerSecond / 60, 2);
  EXPECT_EQ(loop.log.lines, (std::vector<std::string>{"finish", "present", "wait for the frame"}));
}

TEST(FrameLoop, InputIsHandedOnAfterTheFrameIsShownInTheOrderItCame) {
  Loop loop;
  loop.Burst();
  loop.log.lines.clear();
  WindowEvent key{WindowEvent::Kind::kKey};
  key.code = 13;
  WindowEvent press{WindowEvent::Kind::kMouseDown};
  press.button = 2;
  press.px = 500, press.py = 200;  // the origin's pixel at 96 dpi
  loop.window.queued = {key, press, {WindowEvent::Kind::kRepaint}, {WindowEvent::Kind::kClose}};
  loop.Burst();
  EXPECT_EQ(loop.log.lines,
            (std::vector<std::string>{"finish", "present", "wait for the frame", "fetch", "key 13",
                                      "press 2 at 0,0", "close"}));
  // The repaint asked for the whole canvas at the next frame.
  loop.log.lines.clear();
  loop.Burst();
  EXPECT_EQ(loop.log.lines[1], "present all");
}

TEST(FrameLoop, HeldItShowsThePictureAndWaitsForInputWithNoTime) {
  Loop loop;
  loop.Burst();
  loop.log.lines.clear();
  loop.window.queued = {{WindowEvent::Kind::kKey}};
  loop.frames.DoEvents(Pass::kHeld, loop.handler);
  EXPECT_EQ(loop.log.lines,
            (std::vector<std::string>{"finish", "present", "wait for input", "fetch", "key 0"}));
  // Woken after a long hold, the pace goes on from then: no burst to catch up.
  loop.log.now += 10s;
  loop.log.lines.clear();
  EXPECT_LE(loop.Burst(), kStepsPerSecond / 60 + 2);
}

}  // namespace
}  // namespace cvvd
