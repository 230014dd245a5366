#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "canvas/canvas.h"
#include "window/events.h"
#include "window/pacer.h"

namespace cvvd {

// A drawing failure, with SDL's reason.
[[noreturn]] void FailFromSdl(const char* what);

// The two places where the window systems differ, each chosen once, when
// the window opens: how the canvas reaches the window, and how the program
// waits for events and fetches them.
class Presenter {
 public:
  virtual ~Presenter() = default;
  // Shows what changed on the canvas (all of it when asked) and clears the
  // canvas's record of what changed.
  virtual void Present(Canvas& canvas, bool all) = 0;
  // Memory of the canvas's size and layout that the presenter shows with no
  // copy, for the canvas to keep its pixels in; none where it copies them.
  virtual std::uint32_t* CanvasStorage() { return nullptr; }
};

class EventSource {
 public:
  virtual ~EventSource() = default;
  // Sleeps until the given time or until an event comes (with no time, until
  // an event comes). Returns whether there may be events to fetch.
  virtual bool Wait(std::optional<Pacer::Time> until) = 0;
  // Appends every event SDL has, in order, in the program's terms.
  virtual void Fetch(std::vector<WindowEvent>& events) = 0;
};

// SDL's own wait and event queue, which every window system has.
class SdlEvents : public EventSource {
 public:
  bool Wait(std::optional<Pacer::Time> until) override;
  void Fetch(std::vector<WindowEvent>& events) override;
};

// The window system's ways, for the window just opened.
struct Seams {
  PixelMapping mapping;  // the canvas's, at the window's own density
  std::unique_ptr<Presenter> presenter;
  std::unique_ptr<EventSource> events;
};

// Each build has one answer to these: the desktop's (desktop_seams.cpp),
// Windows' (windows_seams.cpp) or the page's (web_seams.cpp).
//
// What the window system is asked before the window opens: the density it
// asks for (in dots per inch), whether the window must fit the screen,
// whether the user may resize it (a page's canvas keeps the size the program
// gives it, or SDL would size it again at the browser window's every resize),
// and what more SDL is told of the window.
struct Desktop {
  double dpi;
  bool fit_screen;
  bool resizable;
  Uint32 window_flags = 0;
};
Desktop InspectDesktop();
// The seams for the window, opened at the given density.
Seams PickSeams(SDL_Window* window, double dpi);
// Whether a message box would be seen and answered: under a bare X server
// it would wait for ever.
bool MessageBoxCanBeAnswered();
// Readies standard error for one of the program's lines, as it is about to
// be written, and returns whether anyone sees it there; where nobody does,
// the program shows the line in a message box too.
bool ReachStandardError();

}  // namespace cvvd
