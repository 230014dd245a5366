#pragma once

#include <functional>
#include <stdexcept>
#include <vector>

#include "window/events.h"

namespace cvvd::testing {

// An event pump that plays a script: the n-th call of DoEvents delivers the
// n-th batch of inputs. It writes down each call's pass. Each call counts as
// showing the picture.
struct Input {
  enum Kind { kKey, kMouse, kClose } kind;
  int value = 0;  // kKey: the character code; kMouse: the button
};
inline Input Press(int button = 1) {
  return {Input::kMouse, button};
}
inline Input Char(int code) {
  return {Input::kKey, code};
}
inline const Input kEnter = Char(13);
inline const Input kEsc = Char(27);

class ScriptedPump final : public EventPump {
 public:
  explicit ScriptedPump(std::vector<std::vector<Input>> script) : script_(std::move(script)) {}

  void DoEvents(Pass pass, InputHandler& handler) override {
    const std::size_t call = passes.size();
    if (call > script_.size() + 1000) throw std::runtime_error("the script ran out");
    passes.push_back(pass);
    handler.FinishPicture();  // this pump shows the picture at every call
    if (before_call) before_call(call);
    if (call >= script_.size()) return;
    for (const Input& in : script_[call]) {
      if (in.kind == Input::kKey)
        handler.KeyPress(static_cast<std::int16_t>(in.value));
      else if (in.kind == Input::kMouse)
        handler.MouseDown(in.value, 0, 0, 0);
      else
        handler.CloseRequest();
    }
  }

  std::vector<Pass> passes;
  std::function<void(std::size_t call)> before_call;

 private:
  std::vector<std::vector<Input>> script_;
};

}  // namespace cvvd::testing
