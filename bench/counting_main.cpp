// The program as users run it, but counting its steps: it prints the clock
// and its step count once a second. The measuring scripts read the pace
// from it.
#include <SDL.h>

#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "run/program.h"

namespace {

class CountingPump final : public cvvd::EventPump {
 public:
  explicit CountingPump(cvvd::EventPump& pump) : pump_(pump) {}
  void DoEvents(cvvd::Pass pass, cvvd::InputHandler& handler) override {
    if (pass == cvvd::Pass::kAfterStep) ++steps_;
    const auto now = std::chrono::steady_clock::now();
    if (now >= next_) {
      const double t = std::chrono::duration<double>(now.time_since_epoch()).count();
      std::printf("%.6f %" PRId64 "\n", t, steps_);
      std::fflush(stdout);
      next_ = now + std::chrono::seconds(1);
    }
    pump_.DoEvents(pass, handler);
  }

 private:
  cvvd::EventPump& pump_;
  std::int64_t steps_ = 0;
  std::chrono::steady_clock::time_point next_{};
};

class Counting final : public cvvd::Variant {
 public:
  cvvd::EventPump& PumpFor(cvvd::EventPump& frames) override { return pump_.emplace(frames); }

 private:
  std::optional<CountingPump> pump_;
};

}  // namespace

int main(int, char**) {
  Counting counting;
  return cvvd::RunProgram(counting);
}
