// The Windows desktop: SDL's windows video driver, its window surface, a
// wait of Windows' own, the executable's icon, and standard error for a
// program that has no console of its own.
#include <SDL.h>
#include <fcntl.h>
#include <io.h>
// shellapi.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sdl/platform.h"
#include "sdl/sdl_events.h"
#include "sdl/sdl_presenters.h"
#include "sim/fault.h"

namespace cvvd {

namespace {

// Sleeps in the thread's message queue itself, until the time or until any
// message comes. SDL's own timed wait sets a timer for every frame, kills it
// after, and reads the queue twice on the way; under wine each of those is
// a round trip to its server: the program woke 300 to 500 times a second.
class WindowsEvents final : public EventSource {
 public:
  bool Wait(std::optional<Pacer::Time> until) override {
    // What SDL took from the queue already and still holds.
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
    DWORD ms = INFINITE;
    if (until) {
      const auto left = *until - Pacer::Clock::now();
      if (left <= Pacer::Clock::duration::zero()) return true;
      ms = static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    }
    // MWMO_INPUTAVAILABLE: messages already in the queue count too, not only
    // those that came since it was last read.
    const DWORD woke =
        MsgWaitForMultipleObjectsEx(0, nullptr, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_FAILED) {
      throw Fault(Fault::Kind::kDrawing,
                  "waiting for input: system error " + std::to_string(GetLastError()));
    }
    return woke != WAIT_TIMEOUT;
  }
  void Fetch(std::vector<WindowEvent>& events) override {
    sdl_.Fetch(events);
    ForgoLeaveNotice();
  }

 private:
  // SDL asks Windows, at the pointer's first move over the window, to say
  // when it leaves; the program has no use for that. wine tells it by
  // looking at the pointer every 400 ms, a timer that woke the program 29
  // times a second even while it was held. Withdrawn, SDL never asks again.
  static void ForgoLeaveNotice() {
    TRACKMOUSEEVENT track{sizeof track, TME_QUERY, nullptr, 0};
    if (TrackMouseEvent(&track) && (track.dwFlags & TME_LEAVE) != 0) {
      track.dwFlags = TME_CANCEL | TME_LEAVE;
      TrackMouseEvent(&track);
    }
  }

  SdlEvents sdl_;
};

// A file or a pipe: standard error was sent somewhere on purpose.
bool Redirected(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(handle);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

// Points the C library's descriptor fd, and the standard handle that goes
// with it, at the console the process is attached to.
void OntoConsole(DWORD which, int fd) {
  const HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  const int opened = _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_TEXT);
  if (opened < 0) {
    CloseHandle(console);
    return;
  }
  if (opened != fd) {
    _dup2(opened, fd);
    _close(opened);
  }
  SetStdHandle(which, reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

// Whether the executable carries an icon of its own (an .ico among its
// resources): SDL's window class takes its first one, at the title bar's size
// and the taskbar's, which is better than any one picture.
bool ExecutableHasIcon() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return length > 0 && length < MAX_PATH && ExtractIconExW(path, -1, nullptr, nullptr, 0) > 0;
}

class WindowsPlatform final : public Platform {
 public:
  void PrepareVideo() override {
    // Each monitor's own density, in real pixels, rather than the system's
    // stretching of a window drawn at 96 dpi.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  }

  // The monitor's density, as the system reports it.
  Desktop InspectDesktop() override {
    double dpi = 96;
    float horizontal = 0;
    if (SDL_GetDisplayDPI(0, nullptr, &horizontal, nullptr) == 0 && horizontal >= 24 &&
        horizontal <= 960) {
      dpi = horizontal;
    }
    return {dpi, true, true};
  }

  bool SetIcon(SDL_Window*, std::span<const IconImage>) override { return ExecutableHasIcon(); }

  Seams PickSeams(SDL_Window* window, double dpi) override {
    return {PixelMapping(dpi), std::make_unique<SurfacePresenter>(window),
            std::make_unique<WindowsEvents>()};
  }

  // A Windows desktop always can.
  bool MessageBoxCanBeAnswered() const override { return true; }

  // A windowed program started from a console (cmd, PowerShell) is not
  // attached to it, and whoever started it would not see its lines. It is
  // attached only now, as the line is written: attached while it runs, a
  // Ctrl+C typed at the prompt it gave back would end it. Started from
  // Explorer, there is no console to attach to, and nobody sees standard
  // error.
  bool ReachStandardError() override {
    if (Redirected(GetStdHandle(STD_ERROR_HANDLE))) return true;
    if (AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED) {
      // ERROR_ACCESS_DENIED: attached already.
      std::fflush(stdout);
      std::fflush(stderr);
      if (!Redirected(GetStdHandle(STD_OUTPUT_HANDLE))) OntoConsole(STD_OUTPUT_HANDLE, 1);
      OntoConsole(STD_ERROR_HANDLE, 2);
      return true;
    }
    // A character device that is no console (NUL): discarded on purpose.
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    return error != nullptr && error != INVALID_HANDLE_VALUE &&
           GetFileType(error) == FILE_TYPE_CHAR;
  }
};

}  // namespace

Platform& ThisPlatform() {
  static WindowsPlatform platform;
  return platform;
}

}  // namespace cvvd
