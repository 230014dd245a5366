#pragma once

#include <string>

namespace cvvd::posix {

// SIGINT and SIGTERM on a POSIX system, and the start's deadline by SIGALRM:
// what DesktopPlatform does for Platform's signal duties (sdl/platform.h).

// From here on the signals end the program at once, with status 0.
void EndAtOnceOnSignals();

// Brings SDL's event handling up with SDL's handler for the signals kept
// aside, while the program's own stays in place; HandSignalsToSdl puts the
// program's asking handler in, which ends at SDL's. Instead of
// SDL_InitSubSystem(SDL_INIT_EVENTS).
int InitSdlEventsKeepingSignals();
void HandSignalsToSdl();
// Whether a signal came since HandSignalsToSdl. There, the signals set this
// and go on to SDL's handler too, which wakes SDL's wait with a quit: a quit
// SDL's queue may have no room for, so the program looks here at every frame.
bool EndRequested();

// Until EndDeadline, a start that takes longer than the given seconds
// prints the line on the program's standard error and ends it with status 1.
void StartDeadline(int seconds, const std::string& line);
void EndDeadline();

}  // namespace cvvd::posix
