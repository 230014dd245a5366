#pragma once

#include <string>

namespace cvvd {

// SIGINT and SIGTERM end the program with status 0 at every moment of its
// life. Until its window is open they end it at once: nothing is shown yet,
// and a start that hangs on a display that does not answer could not
// notice anything else. While the window is open, SDL's own handler turns
// them into a quit, which the program takes as it takes the close control.
// Where the system has no such signals these do nothing.

// The program's first act: from here on the signals end it at once.
void EndAtOnceOnSignals();

// Brings SDL's event handling up with SDL's handler for the signals kept
// aside, while the program's own stays in place; HandSignalsToSdl puts
// SDL's back. Instead of SDL_InitSubSystem(SDL_INIT_EVENTS).
int InitSdlEventsKeepingSignals();
void HandSignalsToSdl();

// From its making until its end, a start that takes longer than the given
// seconds prints the line on standard error (the real one, even while it is
// held back) and ends the program with status 1: a display that takes the
// connection and never answers would hold it for ever.
class StartDeadline {
 public:
  StartDeadline(int seconds, const std::string& line);
  ~StartDeadline();
  StartDeadline(const StartDeadline&) = delete;
  StartDeadline& operator=(const StartDeadline&) = delete;
};

}  // namespace cvvd
