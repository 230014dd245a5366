#pragma once

#include <SDL.h>

#include <memory>
#include <span>
#include <string>

#include "canvas/pixel_mapping.h"
#include "sdl/window_icon.h"
#include "window/seams.h"

namespace cvvd {

// What the window system is asked before the window opens: the density it
// asks for (in dots per inch), whether the window must fit the screen, and
// whether the user may resize it (a page's canvas keeps the size the program
// gives it, or SDL would size it again at the browser window's every resize).
struct Desktop {
  double dpi;
  bool fit_screen;
  bool resizable;
};

// The window system's ways, for the window just opened.
struct Seams {
  PixelMapping mapping;  // the canvas's, at the window's own density
  std::unique_ptr<Presenter> presenter;
  std::unique_ptr<EventSource> events;
};

// Everything that differs from one platform to another, in one place. The
// build compiles one platform's folder, app/platform/NAME, whose
// ThisPlatform() the program runs with; nothing else asks which platform it
// is on. What a platform leaves as it is here does what SDL alone does.
class Platform {
 public:
  virtual ~Platform() = default;

  // The process. SIGINT and SIGTERM end the program with status 0 at every
  // moment of its life: until its window is open, at once (nothing is shown
  // yet, and a start hung on a display that does not answer could notice
  // nothing else); while it is open, as the close control at the next frame
  // (EndRequested), SDL's own handler waking SDL's wait. A platform without
  // such signals does nothing.
  //
  // The program's first act: from here on the signals end it at once.
  virtual void EndAtOnceOnSignals() {}
  // Brings SDL's event handling up with SDL's handler for the signals kept
  // aside, while the program's own stays in place, instead of
  // SDL_InitSubSystem(SDL_INIT_EVENTS); HandSignalsToSdl puts SDL's back.
  virtual int InitSdlEvents();
  virtual void HandSignalsToSdl() {}
  // Whether one of the signals asked the program to end while its window
  // was open. The events the window is given look at it at every frame and
  // end the program as the close control does, whatever SDL's queue holds.
  virtual bool EndRequested() const { return false; }
  // From StartDeadline until EndDeadline, a start that waits the given
  // seconds on end for an answer that does not come prints the line on
  // standard error (the real one, even while it is held back) and ends the
  // program with status 1. A slow display answers in time, however long
  // its whole start takes.
  virtual void StartDeadline(int /*seconds*/, const std::string& /*line*/) {}
  virtual void EndDeadline() {}

  // The display.
  //
  // Before SDL's video starts: what SDL reads from its hints and the
  // environment as it starts, and how the program hears of a connection that
  // breaks.
  virtual void PrepareVideo() {}
  // The display the program is to show its window on, as the user named it;
  // "" where there is no such name.
  virtual std::string DisplayName() const { return ""; }
  // Why SDL's video could not start; said: what the window system's
  // libraries wrote meanwhile, on one line; error: errno as SDL failed.
  virtual std::string NoDisplayReason(const std::string& said, int error) const;
  // The colour depth (bits a pixel) of the screen, where SDL cannot tell it
  // by a pixel format; 0 where unknown.
  virtual int ScreenDepth() const { return 0; }

  // The window.
  //
  // Once video runs, before the window opens.
  virtual Desktop InspectDesktop() = 0;
  // Makes the window (SDL_CreateWindow's arguments, the place left to the
  // window system).
  virtual SDL_Window* MakeWindow(const char* title, int width, int height, Uint32 flags);
  // Gives the window the program's icon where the platform has a better way
  // than SDL's one picture; false where it has none.
  virtual bool SetIcon(SDL_Window* /*window*/, std::span<const IconImage> /*images*/) {
    return false;
  }
  // The seams for the window just opened, at the given density.
  virtual Seams PickSeams(SDL_Window* window, double dpi) = 0;

  // The program's lines.
  //
  // Whether a message box would be seen and answered.
  virtual bool MessageBoxCanBeAnswered() const = 0;
  // Readies standard error for one of the program's lines, as it is about to
  // be written, and returns whether anyone sees it there; where nobody does,
  // the program shows the line in a message box too.
  virtual bool ReachStandardError() { return true; }
};

// The platform this build was made for (app/platform/NAME).
Platform& ThisPlatform();

}  // namespace cvvd
