/*
 * Carries input from SDL to the program: Arriving filters and counts events before SDL queues
 * them, Wait sleeps without taking anything out, and Fetch drains the queue through
 * TranslateEvent. The counts are shared by every SdlEvents, and Fetch compares them with what it
 * took, so a press or close that a full queue dropped still gets through. Nothing is made up for
 * until CountWhatComes has installed the filter.
 */
#include "sdl/sdl_events.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "sdl/platform.h"
#include "sdl/sdl_fault.h"

namespace cvvd {

namespace {

// Control keys that SDL reports as key presses but not as typed text.
int ControlCharacter(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return 13;
    case SDLK_ESCAPE:
      return 27;
    case SDLK_BACKSPACE:
      return 8;
    case SDLK_TAB:
      return 9;
    default:
      return -1;
  }
}

int Button(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    case SDL_BUTTON_MIDDLE:
      return 4;
    case SDL_BUTTON_X1:
      return 8;
    default:
      return 16;
  }
}

// The bits add up, and either key of a pair counts: Ctrl with Alt gives 6.
int Shift(SDL_Keymod mod) {
  return ((mod & KMOD_SHIFT) ? 1 : 0) | ((mod & KMOD_CTRL) ? 2 : 0) | ((mod & KMOD_ALT) ? 4 : 0);
}

// Units from 0x8000 up turn negative in the signed code: 0xD83D is stored as -10179.
void AddKey(std::vector<WindowEvent>& out, std::uint32_t unit) {
  WindowEvent e{WindowEvent::Kind::kKey};
  e.code = static_cast<std::int16_t>(static_cast<std::uint16_t>(unit));
  out.push_back(e);
}

// Decodes UTF-8 text into UTF-16 code units, one key event each. A malformed
// sequence is skipped byte by byte.
void AddText(std::vector<WindowEvent>& out, const char* text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  while (*s) {
    const unsigned char lead = *s;
    const int length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
    std::uint32_t cp = length == 1   ? lead
                       : length == 2 ? lead & 0x1F
                       : length == 3 ? lead & 0x0F
                                     : lead & 0x07;
    int n = 1;
    // The text's closing zero is no continuation byte, so a sequence cut short stops here before
    // reading past the end.
    for (; n < length && (s[n] & 0xC0) == 0x80; ++n) cp = (cp << 6) | (s[n] & 0x3F);
    if (length == 0 || n < length) {
      ++s;
      continue;
    }
    s += length;
    if (cp >= 0x10000) {
      // A surrogate pair, delivered as two keys: U+1F600 leaves 0xF600, which gives 0xD83D and
      // then 0xDE00.
      cp -= 0x10000;
      AddKey(out, 0xD800 + (cp >> 10));
      AddKey(out, 0xDC00 + (cp & 0x3FF));
    } else {
      AddKey(out, cp);
    }
  }
}

bool IsClose(const SDL_Event& event) {
  return event.type == SDL_QUIT ||
         (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
}

// What came, counted as SDL queues it (a filter runs before the queue, even
// a full one), and what the fetches took out of it.
std::atomic<std::uint64_t> presses_came{0};
std::atomic<bool> close_came{false};
std::uint64_t presses_fetched = 0;

// Returning 0 drops the event, 1 lets it into the queue. SDL may call a filter from another
// thread, hence the atomic counts.
int Arriving(void*, SDL_Event* event) {
  switch (event->type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_KEYUP:
    case SDL_TEXTEDITING:
    case SDL_FINGERMOTION:
      return 0;  // never read: kept out of the queue
    case SDL_MOUSEBUTTONDOWN:
      ++presses_came;
      return 1;
    default:
      if (IsClose(*event)) close_came = true;
      return 1;
  }
}

}  // namespace

void TranslateEvent(const SDL_Event& event, std::vector<WindowEvent>& out) {
  switch (event.type) {
    case SDL_KEYDOWN:
      // Other keys give -1 and are left to SDL_TEXTINPUT, or a typed letter would arrive twice.
      if (const int code = ControlCharacter(event.key.keysym.sym); code >= 0) {
        AddKey(out, static_cast<std::uint32_t>(code));
      }
      break;
    case SDL_TEXTINPUT:
      AddText(out, event.text.text);
      break;
    case SDL_MOUSEBUTTONDOWN: {
      WindowEvent e{WindowEvent::Kind::kMouseDown};
      e.button = Button(event.button.button);
      // The press event carries no modifiers, so this is their state at translation, not at the
      // click.
      e.shift = Shift(SDL_GetModState());
      e.px = event.button.x;
      e.py = event.button.y;
      out.push_back(e);
      break;
    }
    case SDL_QUIT:
      out.push_back({WindowEvent::Kind::kClose});
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          out.push_back({WindowEvent::Kind::kClose});
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          out.push_back({WindowEvent::Kind::kRepaint});
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

bool SdlEvents::Wait(std::optional<Pacer::Time> until) {
  if (EndAsked()) return true;
  if (!until) {
    // Given a null event, SDL leaves what woke it in the queue for Fetch.
    if (SDL_WaitEvent(nullptr) != 1) FailFromSdl("waiting for input");
    return true;
  }
  const auto left = *until - Pacer::Clock::now();
  if (left <= Pacer::Clock::duration::zero()) return true;
  // Rounded up: 0.3 ms left waits 1 ms, where rounding down to 0 would return at once and keep the
  // caller spinning until the time came.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return SDL_WaitEventTimeout(nullptr, static_cast<int>(ms)) == 1 || EndAsked();
}

bool SdlEvents::EndAsked() const {
  return platform_ != nullptr && platform_->EndRequested();
}

SdlEvents::SdlEvents(const Platform* platform) : platform_(platform) {}

void CountWhatComes() {
  SDL_SetEventFilter(Arriving, nullptr);
}

void SdlEvents::Fetch(std::vector<WindowEvent>& events) {
  // Pumping runs Arriving on whatever the system has ready, so the counts are up to date before
  // the queue is drained.
  SDL_PumpEvents();
  SDL_Event event;
  bool closed = false;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    if (event.type == SDL_MOUSEBUTTONDOWN) ++presses_fetched;
    closed = closed || IsClose(event);
    TranslateEvent(event, events);
  }
  // What the queue had no room for, after what it held.
  for (; presses_fetched < presses_came; ++presses_fetched) {
    // If five presses came and three were queued, two are added here, with no button or position
    // filled in.
    events.push_back({WindowEvent::Kind::kMouseDown});
  }
  // The exchange clears the flag, so one close is not reported again at the next fetch.
  const bool asked = close_came.exchange(false) || EndAsked();
  if (asked && !closed) events.push_back({WindowEvent::Kind::kClose});
}

}  // namespace cvvd
