// cvvd: a window that shows a valve-lift curve and animates the linkage that
// stretches it. Mouse click suspends and resumes, Enter clears and redraws the
// curve, Esc quits.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/main_window.h"
#include "app/sdl_window.h"
#include "sim/fault.h"

namespace {

// A message box only where a desktop can answer it; under a bare X server it
// would wait for ever.
bool DesktopPresent() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  const char* session = std::getenv("DESKTOP_SESSION");
  return (desktop != nullptr && *desktop != '\0') || (session != nullptr && *session != '\0');
}

int ReportFault(const std::string& what) {
  const std::string message = "cvvd: run-time fault: " + what;
  std::fprintf(stderr, "%s\n", message.c_str());
  if (DesktopPresent()) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "cvvd", message.c_str(), nullptr);
  }
  return 2;
}

}  // namespace

int main(int, char**) {
  try {
    cvvd::SdlWindow window(cvvd::kCaption);
    cvvd::Quorin MainWindow(window.canvas(), window);
    MainWindow.Activate();
  } catch (const cvvd::ProgramEnd&) {
    return 0;
  } catch (const cvvd::NoWindow& e) {
    std::fprintf(stderr, "cvvd: cannot open its window: %s\n", e.what());
    return 1;
  } catch (const cvvd::Fault& e) {
    return ReportFault(e.what());
  } catch (const std::exception& e) {
    return ReportFault(e.what());
  }
  return 0;
}
