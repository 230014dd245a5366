/*
 * Builds display, window, canvas and frame loop, each on the ones before it, activates the main
 * window on them, and turns the way that ends into an exit status: 0 for a normal return or
 * ProgramEnd, 1 for NoWindow or LostWindow, 2 for another std::exception.
 */
#include "app/program.h"

#include <SDL.h>

#include <cstdio>
#include <exception>
#include <string>

#include "app/display.h"
#include "app/frame_loop.h"
#include "app/main_window.h"
#include "app/sdl_seams.h"
#include "app/sdl_window.h"
#include "app/window_errors.h"

namespace cvvd {

namespace {

int ReportFault(const std::string& what) {
  const std::string message = "cvvd: run-time fault: " + what;
  std::fprintf(stderr, "%s\n", message.c_str());
  if (MessageBoxCanBeAnswered()) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "cvvd", message.c_str(), nullptr);
  }
  return 2;
}

// The order of the locals matters: they are destroyed in reverse, so the window goes before the
// display connection.
void Run(Variant& variant) {
  const DisplayConnection display;
  SdlWindow window(kCaption);
  Canvas canvas(window.mapping());
  FrameLoop frames(canvas, window, window.frame_period());
  Quorin MainWindow(variant.SurfaceFor(canvas), variant.PumpFor(frames));
  try {
    MainWindow.Activate();
  } catch (const ProgramEnd&) {
    frames.ShowLast();  // what Esc left: a page keeps showing it
  }
}

}  // namespace

int RunProgram(Variant& variant) {
  try {
    Run(variant);
    return 0;
  } catch (const NoWindow& e) {
    std::fprintf(stderr, "%s\n", CannotOpenLine(e.what()).c_str());
    return 1;
  } catch (const LostWindow& e) {
    std::fprintf(stderr, "%s\n", LostLine(e.what()).c_str());
    return 1;
  } catch (const std::exception& e) {
    return ReportFault(e.what());
  }
}

}  // namespace cvvd
