/*
 * Checks how SDL events become the program's own window events, first one at a time and then
 * through a real SDL queue. The small builders make a zeroed SDL_Event with just the fields a case
 * needs, and Translate and Codes run it through TranslateEvent and collect what comes out. One SDL
 * event may give no event, one or several. The last test needs SDL's event subsystem running,
 * since it pushes and fetches instead of translating directly.
 */
#include "sdl/sdl_events.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace cvvd {
namespace {

using Kind = WindowEvent::Kind;

SDL_Event Key(SDL_Keycode sym, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat;
  return e;
}

SDL_Event Text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // The copy stops one byte short of the array, and the event starts zeroed, so the text stays
  // terminated even when it is cut.
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  return e;
}

SDL_Event Button(Uint32 type, Uint8 button, Uint8 clicks = 1) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.clicks = clicks;
  e.button.x = 12;
  e.button.y = 34;
  return e;
}

SDL_Event Window(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

std::vector<WindowEvent> Translate(const SDL_Event& e) {
  std::vector<WindowEvent> out;
  TranslateEvent(e, out);
  return out;
}

std::vector<int> Codes(const SDL_Event& e) {
  std::vector<int> codes;
  for (const WindowEvent& w : Translate(e)) {
    // An event of another kind fails the case here; without this its code would pass for a key's.
    EXPECT_EQ(w.kind, Kind::kKey);
    codes.push_back(w.code);
  }
  return codes;
}

TEST(TranslateEvent, KeysGiveTheirCharacterCodes) {
  struct Case {
    const char* what;
    SDL_Event event;
    std::vector<int> codes;
  } cases[] = {
      {"Return", Key(SDLK_RETURN), {13}},
      {"keypad Enter", Key(SDLK_KP_ENTER), {13}},
      {"held Return repeats", Key(SDLK_RETURN, 1), {13}},
      {"Esc", Key(SDLK_ESCAPE), {27}},
      {"Backspace", Key(SDLK_BACKSPACE), {8}},
      {"Tab", Key(SDLK_TAB), {9}},
      {"a letter's key press (its text comes apart)", Key(SDLK_a), {}},
      {"arrow", Key(SDLK_LEFT), {}},
      {"function key", Key(SDLK_F1), {}},
      {"Shift alone", Key(SDLK_LSHIFT), {}},
      {"typed letter", Text("a"), {'a'}},
      {"typed space", Text(" "), {' '}},
      {"typed digits", Text("42"), {'4', '2'}},
      {"Latin-1", Text("\xC3\xA9"), {0xE9}},
      {"beyond Latin-1", Text("\xE2\x82\xAC"), {std::int16_t(0x20AC)}},
      {"beyond 16 bits: a surrogate pair",
       Text("\xF0\x9F\x98\x80"),
       {std::int16_t(0xD83D), std::int16_t(0xDE00)}},
      {"malformed byte skipped", Text("\xFFx"), {'x'}},
  };
  for (const Case& c : cases) EXPECT_EQ(Codes(c.event), c.codes) << c.what;
}

TEST(TranslateEvent, EveryButtonPressIsAPress) {
  for (Uint8 b : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1}) {
    // The second press of a double click must count as a press of its own.
    for (Uint8 clicks : {1, 2}) {
      const auto out = Translate(Button(SDL_MOUSEBUTTONDOWN, b, clicks));
      ASSERT_EQ(out.size(), 1u);
      EXPECT_EQ(out[0].kind, Kind::kMouseDown);
      EXPECT_EQ(out[0].px, 12);
      EXPECT_EQ(out[0].py, 34);
    }
  }
  // SDL numbers the right button 3; the program's events call it 2.
  EXPECT_EQ(Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT))[0].button, 2);
  EXPECT_TRUE(Translate(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT)).empty());
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  EXPECT_TRUE(Translate(motion).empty());
}

TEST(TranslateEvent, WindowEventsCloseOrRepaint) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // With at(0), an event that translates to nothing throws and fails the test instead of reading
  // past an empty vector.
  EXPECT_EQ(Translate(quit).at(0).kind, Kind::kClose);
  EXPECT_EQ(Translate(Window(SDL_WINDOWEVENT_CLOSE)).at(0).kind, Kind::kClose);
  for (Uint8 w : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SIZE_CHANGED, SDL_WINDOWEVENT_RESTORED,
                  SDL_WINDOWEVENT_SHOWN}) {
    EXPECT_EQ(Translate(Window(w)).at(0).kind, Kind::kRepaint) << int(w);
  }
  EXPECT_TRUE(Translate(Window(SDL_WINDOWEVENT_FOCUS_GAINED)).empty());
  EXPECT_TRUE(Translate(Window(SDL_WINDOWEVENT_MOVED)).empty());
}

// A flood of clicks outruns the queue SDL keeps (65,535 events): the
// presses it had no room for, and the close that came after them, still
// reach the program, in their number, and the pointer's moves never take a
// place in it.
TEST(SdlEvents, AFullQueueLosesNoPressAndNoClose) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  {
    CountWhatComes();
    SdlEvents events;
    // This is 4,466 more than the queue's 65,535 places, so the close pushed last also finds it
    // full.
    constexpr int kPresses = 70001;
    for (int i = 0; i < kPresses; ++i) {
      SDL_Event press = Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
      SDL_Event motion{};
      motion.type = SDL_MOUSEMOTION;
      SDL_PushEvent(&motion);
      SDL_PushEvent(&press);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    std::vector<WindowEvent> out;
    events.Fetch(out);
    int presses = 0, closes = 0;
    for (const WindowEvent& e : out) {
      presses += e.kind == Kind::kMouseDown;
      closes += e.kind == Kind::kClose;
    }
    EXPECT_EQ(presses, kPresses);
    EXPECT_EQ(closes, 1);
    // A second fetch must be empty: presses that did not fit are handed over once, not again each
    // time.
    out.clear();
    events.Fetch(out);
    EXPECT_TRUE(out.empty());
  }
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

}  // namespace
}  // namespace cvvd
