#include "run/program.h"

#include <SDL.h>

#include <exception>
#include <string>

#include "ends/stderr_capture.h"
#include "ends/window_errors.h"
#include "run/display.h"
#include "sdl/platform.h"
#include "sdl/sdl_window.h"
#include "window/frame_loop.h"
#include "window/main_window.h"

namespace cvvd {

namespace {

// One of the program's lines, on standard error, and in a message box as
// well where nobody sees standard error, or when it is a fault, which must
// not pass unseen.
void Tell(const std::string& line, bool fault) {
  Platform& platform = ThisPlatform();
  const bool seen = platform.ReachStandardError();
  WriteProgramLine(line);
  if ((fault || !seen) && platform.MessageBoxCanBeAnswered()) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "cvvd", line.c_str(), nullptr);
  }
}

int ReportFault(const std::string& what) {
  Tell("cvvd: run-time fault: " + what, true);
  return 2;
}

// A display that takes the connection and never answers must not hold the
// start for ever; one that answers, even across a slow network or on a
// loaded machine, answers each request well within it.
constexpr int kStartSeconds = 5;

// From its making until its end (or an earlier Stop), a start that waits
// kStartSeconds on end for an answer ends the program with the line.
class StartDeadline {
 public:
  StartDeadline(Platform& platform, const std::string& line) : platform_(platform) {
    platform_.StartDeadline(kStartSeconds, line);
  }
  ~StartDeadline() { Stop(); }
  StartDeadline(const StartDeadline&) = delete;
  StartDeadline& operator=(const StartDeadline&) = delete;
  void Stop() {
    if (running_) platform_.EndDeadline();
    running_ = false;
  }

 private:
  Platform& platform_;
  bool running_ = true;
};

// While the window is open, SDL's handler turns SIGINT and SIGTERM into a
// quit; before and after, they end the program at once.
class SignalsToSdl {
 public:
  explicit SignalsToSdl(Platform& platform) : platform_(platform) { platform_.HandSignalsToSdl(); }
  ~SignalsToSdl() { platform_.EndAtOnceOnSignals(); }
  SignalsToSdl(const SignalsToSdl&) = delete;
  SignalsToSdl& operator=(const SignalsToSdl&) = delete;

 private:
  Platform& platform_;
};

void Run(Variant& variant, Platform& platform) {
  StartDeadline deadline(
      platform, CannotOpenLine("the display \"" + platform.DisplayName() + "\" does not answer"));
  const DisplayConnection display(platform);
  // The display has answered. Showing the window may wait on a window
  // manager still starting, for as long as it takes.
  deadline.Stop();
  SdlWindow window(kCaption, platform);
  NoteWindowOpen();
  Canvas canvas(window.mapping(), window.canvas_storage());
  FrameLoop frames(canvas, window.presenter(), window.events(), window.frame_period());
  Quorin MainWindow(variant.SurfaceFor(canvas), variant.PumpFor(frames));
  const SignalsToSdl signals(platform);
  try {
    MainWindow.Activate();
  } catch (const ProgramEnd&) {
    platform.EndAtOnceOnSignals();
    frames.ShowLast();  // what Esc left: a page keeps showing it
  }
}

}  // namespace

int RunProgram(Variant& variant) {
  Platform& platform = ThisPlatform();
  platform.EndAtOnceOnSignals();
  try {
    Run(variant, platform);
    return 0;
  } catch (const NoWindow& e) {
    Tell(CannotOpenLine(e.what()), false);
    return 1;
  } catch (const LostWindow& e) {
    Tell(LostLine(e.what()), false);
    return 1;
  } catch (const std::exception& e) {
    return ReportFault(e.what());
  }
}

}  // namespace cvvd
