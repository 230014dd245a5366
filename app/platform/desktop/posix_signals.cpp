#include "desktop/posix_signals.h"

#include <SDL.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <ctime>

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

// The start's watch: a tick every kTickMs, on the program's own thread, from
// StartDeadline until the window is open. Nothing in its handler may
// allocate, so its lines are kept ready.
constexpr long kTickMs = 100;

struct Line {
  char text[512];
  std::size_t length = 0;

  void Set(const std::string& line) {
    const std::string with_end = line + "\n";
    length = std::min(with_end.size(), sizeof text);
    std::memcpy(text, with_end.data(), length);
  }
  [[noreturn]] void EndWith() const {
    const int fd = ProgramStderr();
    for (std::size_t done = 0; done < length;) {
      const ssize_t n = write(fd, text + done, length - done);
      if (n <= 0) break;
      done += std::size_t(n);
    }
    _exit(1);
  }
};

Line silent_line, gone_line;
volatile std::sig_atomic_t silence_watched = 0;
int silent_ticks_allowed = 0;
int silent_ticks = 0;
long last_sleeps = -1;
int hang_up_fd = -1;
timer_t ticker;
bool thread_timer = false;
bool ticking = false;

// The thread slept once since the last tick, woken only by the tick: it
// waits on something that has not answered (the display, in the start).
// Anything else that woke it, or work that kept it from sleeping at all,
// starts the count again.
bool SilentSinceLastTick() {
  rusage usage{};
  if (getrusage(RUSAGE_THREAD, &usage) != 0) return false;
  const long sleeps = usage.ru_nvcsw;
  const bool silent = last_sleeps >= 0 && sleeps - last_sleeps == 1;
  last_sleeps = sleeps;
  return silent;
}

}  // namespace

bool HungUp(int fd) {
  pollfd watch{fd, POLLIN, 0};
  if (poll(&watch, 1, 0) != 1) return false;
  if ((watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return true;
  // Readable: the end of the stream, or something to read (left there).
  char byte;
  return recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

namespace {

void Tick(int) {
  const int saved = errno;
  if (hang_up_fd >= 0 && HungUp(hang_up_fd)) gone_line.EndWith();
  if (silence_watched) {
    silent_ticks = SilentSinceLastTick() ? silent_ticks + 1 : 0;
    if (silent_ticks >= silent_ticks_allowed) silent_line.EndWith();
  }
  errno = saved;
}

struct sigaction before_segv;

// SDL 2.26 tears its Wayland video down itself when the compositor died
// before it saw an output (SDL_Init fails), and libdecor's cairo plugin
// crashes in that teardown, in wl_proxy_destroy. With the compositor gone,
// the line is said and the process ends; any other fault is left to crash
// as it would have.
void EndIfGone(int sig) {
  if (hang_up_fd >= 0 && HungUp(hang_up_fd)) gone_line.EndWith();
  sigaction(sig, &before_segv, nullptr);
}

void StartTicking() {
  if (ticking) return;
  struct sigaction action {};
  action.sa_handler = Tick;
  // What the tick interrupts goes on: a connect or a read of the start
  // must not fail for it.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  sigevent to_us{};
  to_us.sigev_notify = SIGEV_THREAD_ID;
  to_us.sigev_signo = SIGALRM;
  to_us._sigev_un._tid = static_cast<pid_t>(gettid());
  if (timer_create(CLOCK_MONOTONIC, &to_us, &ticker) == 0) {
    itimerspec every{};
    every.it_interval.tv_nsec = kTickMs * 1000000;
    every.it_value = every.it_interval;
    timer_settime(ticker, 0, &every, nullptr);
    thread_timer = true;
  } else {
    // Where a timer cannot be aimed at a thread (some emulators), the
    // process's own: its signal goes to the main thread while no other
    // thread takes SIGALRM, as in the start.
    itimerval every{};
    every.it_interval.tv_usec = kTickMs * 1000;
    every.it_value = every.it_interval;
    setitimer(ITIMER_REAL, &every, nullptr);
    thread_timer = false;
  }
  ticking = true;
}

void StopTickingWhenIdle() {
  if (!ticking || silence_watched || hang_up_fd >= 0) return;
  if (thread_timer) {
    timer_delete(ticker);
  } else {
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
  }
  ticking = false;
  std::signal(SIGALRM, SIG_DFL);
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
  silent_line.Set(line);
  silent_ticks_allowed = int(seconds * 1000 / kTickMs);
  silent_ticks = 0;
  last_sleeps = -1;
  silence_watched = 1;
  StartTicking();
}

void EndDeadline() {
  silence_watched = 0;
  StopTickingWhenIdle();
}

void WatchHangUp(int fd, const std::string& line) {
  gone_line.Set(line);
  hang_up_fd = fd;
  struct sigaction action {};
  action.sa_handler = EndIfGone;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, &before_segv);
  StartTicking();
}

void EndHangUpWatch() {
  if (hang_up_fd < 0) return;
  hang_up_fd = -1;
  sigaction(SIGSEGV, &before_segv, nullptr);
  StopTickingWhenIdle();
}

}  // namespace cvvd::posix
