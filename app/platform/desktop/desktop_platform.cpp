// The free desktops: X11 and Wayland, told apart by the video driver SDL
// chose, on a POSIX system.
#include <SDL.h>
#include <SDL_vulkan.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/posix_signals.h"
#include "desktop/wayland_connection.h"
#include "desktop/wayland_presenter.h"
#include "desktop/x11_connection.h"
#include "desktop/x11_presenter.h"
#include "ends/window_errors.h"
#include "sdl/platform.h"
#include "sdl/sdl_events.h"
#include "sdl/sdl_presenters.h"
#include "sdl/video_drivers.h"

namespace cvvd {

namespace {

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// The desktop file's name (data/org.cvvd.Cvvd.desktop, installed as
// org.cvvd.Cvvd.desktop), which docks and task switchers match the window
// to its menu entry and icon by: its X11 class (both fields of WM_CLASS) and
// its Wayland app_id.
constexpr const char* kAppId = "org.cvvd.Cvvd";

// SDL 2.26 reads the X11 class and the app_id from its environment alone, as
// its video starts. The user's own choice stands; SDL's Wayland driver also
// takes SDL_VIDEO_X11_WMCLASS when SDL_VIDEO_WAYLAND_WMCLASS is not set, so a
// class given for X11 alone is the app_id too.
void NameWindowClass() {
  if (Set("SDL_VIDEO_X11_WMCLASS")) return;
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", kAppId, 1);
  if (!Set("SDL_VIDEO_WAYLAND_WMCLASS")) SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", kAppId, 1);
}

// Whether the program is to reach only a Wayland compositor: SDL_VIDEODRIVER
// says so, or a Wayland session has no X display beside it.
bool WaylandOnly() {
  const std::vector<std::string> named = NamedDrivers();
  if (!named.empty()) {
    for (const std::string& name : named) {
      if (SDL_strcasecmp(name.c_str(), "wayland") != 0) return false;
    }
    return true;
  }
  return Set("WAYLAND_DISPLAY") && !Set("DISPLAY");
}

// SDL's Wayland driver loads OpenGL for every window that is not made for
// Vulkan, though nothing there draws through it (with no GPU, some 50 MB of
// Mesa and LLVM), up to its 2.28 releases; from 2.30.0 on it loads OpenGL
// only for a window that asks for it, and the stand-in would only be loaded
// for nothing.
bool SdlLoadsOpenGlForEveryWaylandWindow() {
  SDL_version running;
  SDL_GetVersion(&running);
  return SDL_VERSIONNUM(running.major, running.minor, running.patch) < SDL_VERSIONNUM(2, 30, 0);
}

// A Wayland window made without OpenGL: SDL is given the program's stand-in
// for a Vulkan loader (vulkan_stand_in.cpp), which answers the one question
// SDL asks before it makes a window for Vulkan, and no Vulkan instance is
// ever made. The stand-in lies beside the program in its build, and
// installed, in the program's own folder of libraries. Nothing where it is
// not there or the window cannot be made so.
SDL_Window* WithoutOpenGl(const char* title, int width, int height, Uint32 flags) {
  char* base = SDL_GetBasePath();
  if (base == nullptr) return nullptr;
  const std::string folder = base;
  SDL_free(base);
  for (const std::string& path : {folder + CVVD_STAND_IN, folder + CVVD_STAND_IN_INSTALLED}) {
    if (SDL_Vulkan_LoadLibrary(path.c_str()) != 0) continue;
    SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          width, height, flags | SDL_WINDOW_VULKAN);
    // The window holds the loader as long as it needs it.
    SDL_Vulkan_UnloadLibrary();
    return window;
  }
  return nullptr;
}

// Where the compositor lacks what the native presenter needs, SDL's renderer
// has the output's pixels on a scaled output; nothing where it cannot be had.
// (A window made without OpenGL SDL makes again with it for a renderer.)
std::unique_ptr<Presenter> ScaledRenderer(SDL_Window* window, const PixelMapping& sharp) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer == nullptr) return nullptr;
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                        Canvas::WidthAt(sharp), Canvas::HeightAt(sharp));
  if (texture == nullptr) {
    SDL_DestroyRenderer(renderer);
    return nullptr;
  }
  return std::make_unique<RendererPresenter>(renderer, texture);
}

class DesktopPlatform final : public Platform {
 public:
  void EndAtOnceOnSignals() override { posix::EndAtOnceOnSignals(); }
  int InitSdlEvents() override { return posix::InitSdlEventsKeepingSignals(); }
  void HandSignalsToSdl() override { posix::HandSignalsToSdl(); }
  bool EndRequested() const override { return posix::EndRequested(); }
  void StartDeadline(int seconds, const std::string& line) override {
    posix::StartDeadline(seconds, line);
  }
  void EndDeadline() override { posix::EndDeadline(); }

  void PrepareVideo() override {
    // Without a Wayland session, probing for one only prints its own complaint.
    if (!Set("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    NameWindowClass();
    // The X library writes to its socket without MSG_NOSIGNAL: a write after
    // the server died would end the program by SIGPIPE, silently, before it
    // could say anything. Ignored, the write fails and the program reports it.
    std::signal(SIGPIPE, SIG_IGN);
    WatchX11Connection();  // before SDL connects, so that SDL keeps the handlers
    WatchTheStart();
    // SDL holds the pointer while a button is down, and on X11 that is two
    // round trips a press and a release: a flood of clicks took minutes to
    // read, and ended nothing meanwhile. The program needs only the presses.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  }

  std::string DisplayName() const override {
    if (WaylandOnly()) return WaylandDisplayName();
    return Set("DISPLAY")           ? std::getenv("DISPLAY")
           : Set("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY")
                                    : "";
  }

  std::string NoDisplayReason(const std::string& said, int error) const override {
    const bool broke = watch_ >= 0 && posix::HungUp(watch_);
    const bool out_of_files = error == EMFILE || error == ENFILE || watch_error_ == EMFILE ||
                              watch_error_ == ENFILE || FewFilesLeft();
    if (WaylandOnly()) {
      const std::string name = WaylandDisplayName();
      if (!Set("XDG_RUNTIME_DIR") && name.front() != '/') {
        return "XDG_RUNTIME_DIR is not set, so the Wayland display " + Quoted(name) +
               " cannot be found";
      }
      if (broke) return "the Wayland compositor of " + Quoted(name) + " went away";
      if (out_of_files) return TooManyFiles();
      if (watch_ < 0 && watch_error_ == ENOENT) {
        return "there is no Wayland display " + Quoted(name);
      }
      if (watch_ < 0 && watch_error_ == ECONNREFUSED) {
        return "the Wayland display " + Quoted(name) + " refuses connections (no compositor " +
               "is there any more)";
      }
      if (!said.empty())
        return "the Wayland display " + Quoted(name) + " refused it (" + said + ")";
      return "the Wayland display " + Quoted(name) + " does not answer";
    }
    if (!Set("DISPLAY")) return "no display to show it on (DISPLAY is not set)";
    const std::string name = std::getenv("DISPLAY");
    if (out_of_files) return TooManyFiles();
    if (!said.empty()) {
      return "the display " + Quoted(name) + " refused the connection (" + said + ")";
    }
    if (const std::optional<std::string> screen = MissingX11Screen(name)) return *screen;
    if (const std::optional<std::string> why = UnreachableX11Display(name)) return *why;
    return "the display " + Quoted(name) + " does not answer";
  }

  int ScreenDepth() const override { return DriverIs("x11") ? X11ScreenDepth() : 0; }

  // The density is the desktop's own setting: Xft.dpi on X11; on Wayland the
  // output's scale, seen only once the window is there (PickSeams).
  Desktop InspectDesktop() override {
    return {DriverIs("x11") ? InspectX11Desktop() : 96, true, true};
  }

  SDL_Window* MakeWindow(const char* title, int width, int height, Uint32 flags) override {
    if (DriverIs("x11")) {
      // Without this SDL may recreate the X window when the window surface is
      // first used, and its id changes under anyone watching it. (With other
      // drivers it would leave the window no surface at all.)
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    } else if (DriverIs("wayland") && SdlLoadsOpenGlForEveryWaylandWindow()) {
      if (SDL_Window* window = WithoutOpenGl(title, width, height, flags)) return window;
    }
    return Platform::MakeWindow(title, width, height, flags);
  }

  bool SetIcon(SDL_Window* window, std::span<const IconImage> images) override {
    return SetX11Icons(window, images);
  }

  Seams PickSeams(SDL_Window* window, double dpi) override {
    EndWatch();  // the window is there; its seams watch it from now on
    Seams seams{PixelMapping(dpi), std::make_unique<SurfacePresenter>(window),
                std::make_unique<SdlEvents>(this)};
    if (DriverIs("x11")) {
      const PixelMapping& m = seams.mapping;
      if (auto x11 = MakeX11Presenter(window, {0, 0, Canvas::WidthAt(m), Canvas::HeightAt(m)})) {
        seams.presenter = std::move(x11);
      }
      return seams;
    }
    const WaylandConnection wayland(window);
    if (!wayland.watching()) return seams;
    seams.events = std::make_unique<WaylandEvents>(wayland, this);
    int w = 0, pw = 0;
    SDL_GetWindowSize(window, &w, nullptr);
    SDL_GetWindowSizeInPixels(window, &pw, nullptr);
    // A scaled output has that many pixels to the window's unit, and the
    // canvas is drawn at its density.
    const int scale = w > 0 && pw > w ? pw / w : 1;
    const PixelMapping sharp(dpi * scale);
    const PixelRect canvas{0, 0, Canvas::WidthAt(sharp), Canvas::HeightAt(sharp)};
    if (auto native = MakeWaylandPresenter(window, scale, canvas)) {
      seams.mapping = sharp;
      seams.presenter = std::move(native);
    } else if (scale > 1) {
      // Else the window surface, at the window's size, is stretched by the
      // compositor: the right size still, if not as sharp.
      if (auto renderer = ScaledRenderer(window, sharp)) {
        seams.mapping = sharp;
        seams.presenter = std::move(renderer);
      }
    }
    seams.presenter = std::make_unique<WatchedPresenter>(wayland, std::move(seams.presenter));
    return seams;
  }

 private:
  // A connection of the program's own to the Wayland compositor, from
  // before SDL's video starts until the window is there: its hang-up ends
  // the program at once with the line, whatever SDL waits for (SDL 2.26
  // waits for ever for a Wayland window's first configure from a
  // compositor that died); and what it met says why a start failed. On
  // X11, Xlib's handler watches SDL's own connection.
  void WatchTheStart() {
    errno = 0;
    if (WaylandOnly()) {
      watch_ = ConnectWaylandWatch();
      watch_error_ = errno;
      if (watch_ >= 0) {
        posix::WatchHangUp(watch_, CannotOpenLine("the Wayland compositor of " +
                                                  Quoted(WaylandDisplayName()) + " went away"));
      }
    }
  }

  void EndWatch() {
    posix::EndHangUpWatch();
    if (watch_ >= 0) close(watch_);
    watch_ = -1;
  }

  // Whether the files the process may still open are fewer than a start
  // needs (its connections to the display, what SDL's video reads): then
  // that is why it failed, whatever the libraries left in errno.
  static bool FewFilesLeft() {
    constexpr int kStartNeeds = 8;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur > 4096) return false;
    int left = 0;
    for (int fd = 0; fd < int(limit.rlim_cur); ++fd) left += fcntl(fd, F_GETFD) < 0 ? 1 : 0;
    return left < kStartNeeds;
  }

  static std::string TooManyFiles() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    return "it may open no more files (its limit is " + std::to_string(limit.rlim_cur) +
           ": ulimit -n raises it)";
  }

  int watch_ = -1;
  int watch_error_ = 0;

 public:
  bool MessageBoxCanBeAnswered() const override {
    // Under a bare X server it would wait for ever.
    return Set("XDG_CURRENT_DESKTOP") || Set("DESKTOP_SESSION");
  }
};

}  // namespace

Platform& ThisPlatform() {
  static DesktopPlatform platform;
  return platform;
}

}  // namespace cvvd
