#pragma once

#include <string>

namespace cvvd::posix {

// SIGINT and SIGTERM on a POSIX system, and the start's watch by a timer's
// SIGALRM: what DesktopPlatform does for Platform's signal duties
// (sdl/platform.h).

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

// Until EndDeadline, a start that waits the given seconds on end for
// something that does not answer (the program's thread asleep all that
// while, nothing waking it) prints the line on the program's standard error
// and ends it with status 1. A slow display answers each of its requests in
// time, however many they are; one that stops answering is silent. A start
// stopped meanwhile (SIGSTOP) counts none of the time it was stopped.
void StartDeadline(int seconds, const std::string& line);
void EndDeadline();

// Until EndHangUpWatch, the other end of the socket fd hanging up (its
// server gone) prints the line and ends the program with status 1, within a
// tenth of a second, whatever the libraries are waiting for meanwhile; and
// so does a crash of theirs while it has hung up.
void WatchHangUp(int fd, const std::string& line);
void EndHangUpWatch();
// Whether the other end of the socket fd has hung up; what it sent is left
// to be read.
bool HungUp(int fd);

}  // namespace cvvd::posix
