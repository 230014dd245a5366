#include "window/main_window.h"

#include <cfenv>
#include <cmath>

#include "sim/animation.h"
#include "sim/fault.h"

namespace cvvd {

void Quorin::Activate() {
  if (activated_) return;
  activated_ = true;

  // A library may leave a flag raised at start-up; only this computation counts.
  std::feclearexcept(FE_ALL_EXCEPT);
  const double pi = 4 * std::atan(1.0);
  CheckFloatingPointStatus("computing pi");
  numbers.pi = pi;
  SetForeColor(kBlack);
  const LinkageConstants constants = kLinkage;
  BuildReferenceCurve(lift, numbers.pi, surface_);

  Animation animation(numbers, lift, surface_, constants);
  animation.set_deferred(true);
  animation_ = &animation;
  try {
    AnimateLinkage(animation, [this] { PauseGate(); });
  } catch (...) {
    animation_ = nullptr;
    throw;
  }
}

void Quorin::FinishPicture() {
  if (animation_ != nullptr) animation_->DrawInFull();
}

void Quorin::SetForeColor(Colour colour) {
  if (colour > 0xFFFFFFu) throw Fault(Fault::Kind::kDrawing, "drawing colour out of range");
  fore_color_ = colour;
}

void Quorin::KeyPress(std::int16_t code) {
  if (code == 27) {
    surface_.Cls();
    throw ProgramEnd{};
  }
  if (code == 13) {
    // A second Enter with no step between would draw the very same picture;
    // skipping it keeps a flood of Enters from holding up other input.
    if (curve_alone_) return;
    surface_.Cls();
    RedrawReferenceCurve(lift, surface_);
    curve_alone_ = true;
  }
}

void Quorin::MouseDown(int, int, float, float) {
  numbers.stoop = std::fmod(numbers.stoop + 1, 2);
}

void Quorin::PauseGate() {
  curve_alone_ = false;  // a step has just drawn the linkage and a trace point
  Pass pass = Pass::kAfterStep;
  do {
    pump_.DoEvents(pass, *this);
    pass = Pass::kHeld;
  } while (numbers.stoop != 0);
}

}  // namespace cvvd
