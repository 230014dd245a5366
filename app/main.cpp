// cvvd: a window that shows a valve-lift curve and animates the linkage that
// stretches it. Mouse click suspends and resumes, Enter clears and redraws the
// curve, Esc quits.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/display.h"
#include "app/main_window.h"
#include "app/sdl_window.h"

#ifdef CVVD_COUNT_STEPS
#include <chrono>
#include <cinttypes>
#endif

namespace {

// A message box only where a desktop can answer it; under a bare X server it
// would wait for ever. A Windows desktop always can.
bool DesktopPresent() {
#ifdef _WIN32
  return true;
#else
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  const char* session = std::getenv("DESKTOP_SESSION");
  return (desktop != nullptr && *desktop != '\0') || (session != nullptr && *session != '\0');
#endif
}

int ReportFault(const std::string& what) {
  const std::string message = "cvvd: run-time fault: " + what;
  std::fprintf(stderr, "%s\n", message.c_str());
  if (DesktopPresent()) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "cvvd", message.c_str(), nullptr);
  }
  return 2;
}

#ifdef CVVD_TRACES_ONLY
// The measuring floor: the same steps and frames, but only the trace points
// and the curve reach the canvas, no linkage. Every frame presents the tiles
// its trace points were drawn on, red already or not, as every frame of the
// program presents something: the floor pays the frame's fixed cost too.
class TracesOnly final : public cvvd::Surface {
 public:
  explicit TracesOnly(cvvd::Canvas& canvas) : canvas_(canvas) {}
  void Cls() override { canvas_.Cls(); }
  void PSet(float x, float y, cvvd::Colour colour) override {
    canvas_.PSet(x, y, colour);
    const cvvd::PixelPoint p = canvas_.mapping().ToPixel(x, y);
    if (p.x >= 0 && p.y >= 0 && p.x < canvas_.width() && p.y < canvas_.height()) {
      canvas_.changed().Mark(int(p.x), int(p.y));
    }
  }
  void Line(float, float, float, float, cvvd::Colour) override {}
  void Circle(float, float, float, cvvd::Colour) override {}

 private:
  cvvd::Canvas& canvas_;
};
#endif

#ifdef CVVD_COUNT_STEPS
// The measuring variant: prints the clock and the step count once a second.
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
#endif

int Run() {
  const cvvd::DisplayConnection display;
  cvvd::SdlWindow window(cvvd::kCaption);
#ifdef CVVD_COUNT_STEPS
  CountingPump pump(window);
#else
  cvvd::EventPump& pump = window;
#endif
#ifdef CVVD_TRACES_ONLY
  TracesOnly surface(window.canvas());
#else
  cvvd::Surface& surface = window.canvas();
#endif
  cvvd::Quorin MainWindow(surface, pump);
  try {
    MainWindow.Activate();
  } catch (const cvvd::ProgramEnd&) {
#ifdef __EMSCRIPTEN__
    window.Present();  // a page keeps showing its canvas: Esc leaves it white
#endif
  }
  return 0;
}

}  // namespace

int main(int, char**) {
  try {
    return Run();
  } catch (const cvvd::NoWindow& e) {
    std::fprintf(stderr, "cvvd: cannot open its window: %s\n", e.what());
    return 1;
  } catch (const cvvd::LostWindow& e) {
    std::fprintf(stderr, "cvvd: lost its window: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    return ReportFault(e.what());
  }
}
