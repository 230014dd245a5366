#pragma once

#include <cstdint>

namespace cvvd {

// What the window's handlers are told. Handlers run only inside DoEvents.
class InputHandler {
 public:
  virtual ~InputHandler() = default;
  // Finishes whatever the window has left undrawn. The frame loop calls it
  // before it shows the picture or hands on any event.
  virtual void FinishPicture() = 0;
  virtual void KeyPress(std::int16_t code) = 0;
  virtual void MouseDown(int button, int shift, float x, float y) = 0;
  // The window system asks the window to close (its close control).
  virtual void CloseRequest() = 0;
};

// Why the pause gate asks for events: once after every step, then again for
// each pass while the animation is held. The frame loop paces the animation
// by it.
enum class Pass { kAfterStep, kHeld };

// Event processing of the windowing platform.
class EventPump {
 public:
  virtual ~EventPump() = default;
  // Hands every pending input event to the handler, in the order it arrived,
  // and keeps the window's picture up to date. Returns when none is left.
  // Before it shows the picture or delivers anything it calls the handler's
  // FinishPicture.
  virtual void DoEvents(Pass pass, InputHandler& handler) = 0;
};

// A window-system event in the program's own terms.
struct WindowEvent {
  enum class Kind { kKey, kMouseDown, kClose, kRepaint };
  Kind kind;
  std::int16_t code = 0;  // kKey: the character code
  int button = 0;         // kMouseDown: 1 left, 2 right, 4 middle, 8 and 16 the side buttons
  int shift = 0;          // kMouseDown: 1 Shift, 2 Ctrl, 4 Alt
  int px = 0, py = 0;     // kMouseDown: pixel position in the client area
};

}  // namespace cvvd
