#include "desktop/posix_signals.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstring>

#include "ends/stderr_capture.h"

namespace cvvd::posix {

namespace {

struct sigaction sdl_actions[2];  // for SIGINT and SIGTERM, once SDL made them
bool sdl_actions_kept = false;
constexpr int kEnding[2] = {SIGINT, SIGTERM};

void EndNow(int) {
  _exit(0);
}

volatile std::sig_atomic_t end_requested = 0;

void Install(void (*handler)(int));

void AskToEnd(int sig) {
  end_requested = 1;
  const int i = sig == kEnding[0] ? 0 : 1;
  const auto sdl = sdl_actions[i].sa_handler;
  if (sdl_actions_kept && sdl != SIG_DFL && sdl != SIG_IGN && sdl != nullptr) {
    sdl(sig);           // a quit at SDL's next pump, which ends its wait
    Install(AskToEnd);  // SDL's handler puts itself back in our place
  }
}

void Install(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (const int sig : kEnding) sigaction(sig, &action, nullptr);
}

// The deadline's line, written by its handler: nothing there may allocate.
char deadline_line[512];
std::size_t deadline_length = 0;

void MissedDeadline(int) {
  const int fd = ProgramStderr();
  for (std::size_t done = 0; done < deadline_length;) {
    const ssize_t n = write(fd, deadline_line + done, deadline_length - done);
    if (n <= 0) break;
    done += std::size_t(n);
  }
  _exit(1);
}

}  // namespace

void EndAtOnceOnSignals() {
  Install(EndNow);
}

int InitSdlEventsKeepingSignals() {
  // SDL puts its handler in only where it finds none; the signals are held
  // back while there is none, and come to the program's handler after.
  sigset_t ending, before;
  sigemptyset(&ending);
  for (const int sig : kEnding) sigaddset(&ending, sig);
  sigprocmask(SIG_BLOCK, &ending, &before);
  Install(SIG_DFL);
  const int status = SDL_InitSubSystem(SDL_INIT_EVENTS);
  for (int i = 0; i < 2; ++i) sigaction(kEnding[i], nullptr, &sdl_actions[i]);
  sdl_actions_kept = status == 0;
  Install(EndNow);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return status;
}

void HandSignalsToSdl() {
  end_requested = 0;
  Install(AskToEnd);
}

bool EndRequested() {
  return end_requested != 0;
}

void StartDeadline(int seconds, const std::string& line) {
  const std::string text = line + "\n";
  deadline_length = std::min(text.size(), sizeof deadline_line);
  std::memcpy(deadline_line, text.data(), deadline_length);
  struct sigaction action {};
  action.sa_handler = MissedDeadline;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  alarm(unsigned(seconds));
}

void EndDeadline() {
  alarm(0);
  std::signal(SIGALRM, SIG_DFL);
}

}  // namespace cvvd::posix
