#pragma once

#include <cstdint>
#include <string_view>

#include "window/events.h"
#include "sim/animation.h"
#include "sim/lift_table.h"
#include "sim/numbers.h"
#include "sim/surface.h"

namespace cvvd {

// The caption names the subject and the three commands; the blanks belong to it.
inline constexpr std::string_view kCaption =
    "      Quorin  Continuously Variable Valve Duration ( CVVD )      "
    "Mouse click: Suspend  Enter: Clear Screen   ESC: Quit            ";

// Ends the program normally (Esc, or the window's close request). It unwinds
// the animation from inside the pause gate; main turns it into exit status 0.
struct ProgramEnd {};

// The program's one window: owner of the window numbers and the lift table,
// and the home of its three handlers and the pause gate.
class Quorin final : public InputHandler {
 public:
  // fore_color: the drawing colour the window is created with. Its property
  // is black; the activation sets black again whatever it was.
  Quorin(Surface& surface, EventPump& pump, Colour fore_color = kBlack)
      : surface_(surface), pump_(pump), fore_color_(fore_color) {}

  // The activation sequence, run on the first activation only. It ends in the
  // animation, so it returns only by an exception: ProgramEnd, or a Fault.
  void Activate();

  // Esc clears the window and ends the program; Enter clears it and redraws
  // the reference curve (unless nothing was drawn since the last Enter);
  // every other character does nothing.
  void KeyPress(std::int16_t code) override;
  // Any button toggles the suspend state.
  void MouseDown(int button, int shift, float x, float y) override;
  // Closing the window ends the program as Esc does.
  void CloseRequest() override { KeyPress(27); }
  // The animation draws its linkage only when it is about to be seen.
  void FinishPicture() override;

  // Called after every animation step: handles pending events, and keeps on
  // handling them while the animation is suspended.
  void PauseGate();

  WindowNumbers numbers;
  LiftTable lift;
  Colour fore_color() const { return fore_color_; }

 private:
  void SetForeColor(Colour colour);

  Surface& surface_;
  EventPump& pump_;
  Colour fore_color_;
  Animation* animation_ = nullptr;  // while it runs
  bool activated_ = false;
  bool curve_alone_ = false;  // the surface shows what Enter leaves: the curve alone
};

}  // namespace cvvd
