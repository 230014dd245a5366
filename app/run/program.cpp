#include "run/program.h"

#include <SDL.h>

#include <exception>
#include <optional>
#include <string>

#include "run/display.h"
#include "window/frame_loop.h"
#include "window/main_window.h"
#include "sdl/sdl_seams.h"
#include "sdl/sdl_window.h"
#include "run/signals.h"
#include "ends/stderr_capture.h"
#include "ends/window_errors.h"

namespace cvvd {

namespace {

// One of the program's lines, on standard error, and in a message box as
// well where nobody sees standard error, or when it is a fault, which must
// not pass unseen.
void Tell(const std::string& line, bool fault) {
  const bool seen = ReachStandardError();
  WriteProgramLine(line);
  if ((fault || !seen) && MessageBoxCanBeAnswered()) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "cvvd", line.c_str(), nullptr);
  }
}

int ReportFault(const std::string& what) {
  Tell("cvvd: run-time fault: " + what, true);
  return 2;
}

// A display that takes the connection and never answers must not hold the
// start for ever; a loaded machine reaches one that answers well within it.
constexpr int kStartSeconds = 5;

// While the window is open, SDL's handler turns SIGINT and SIGTERM into a
// quit; before and after, they end the program at once.
struct SignalsToSdl {
  SignalsToSdl() { HandSignalsToSdl(); }
  ~SignalsToSdl() { EndAtOnceOnSignals(); }
  SignalsToSdl(const SignalsToSdl&) = delete;
  SignalsToSdl& operator=(const SignalsToSdl&) = delete;
};

void Run(Variant& variant) {
  std::optional<StartDeadline> deadline(
      std::in_place, kStartSeconds,
      CannotOpenLine("the display \"" + DisplayName() + "\" does not answer"));
  const DisplayConnection display;
  // The display has answered. Showing the window may wait on a window
  // manager still starting, for as long as it takes.
  deadline.reset();
  SdlWindow window(kCaption);
  NoteWindowOpen();
  Canvas canvas(window.mapping(), window.canvas_storage());
  FrameLoop frames(canvas, window, window.frame_period());
  Quorin MainWindow(variant.SurfaceFor(canvas), variant.PumpFor(frames));
  const SignalsToSdl signals;
  try {
    MainWindow.Activate();
  } catch (const ProgramEnd&) {
    EndAtOnceOnSignals();
    frames.ShowLast();  // what Esc left: a page keeps showing it
  }
}

}  // namespace

int RunProgram(Variant& variant) {
  EndAtOnceOnSignals();
  try {
    Run(variant);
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
