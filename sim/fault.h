#pragma once

#include <stdexcept>
#include <string>

namespace cvvd {

// A run-time fault. Nothing in the program handles one: it travels up to main,
// which reports it and ends the process.
class Fault : public std::runtime_error {
 public:
  enum class Kind { kSubscriptOutOfRange, kFloatingPoint, kDrawing };

  Fault(Kind kind, const std::string& detail)
      : std::runtime_error(Describe(kind, detail)), kind_(kind) {}

  Kind kind() const { return kind_; }

 private:
  static std::string Describe(Kind kind, const std::string& detail) {
    const char* name = kind == Kind::kSubscriptOutOfRange ? "subscript out of range"
                       : kind == Kind::kFloatingPoint     ? "floating-point fault"
                                                          : "drawing failed";
    return detail.empty() ? name : std::string(name) + " (" + detail + ")";
  }

  Kind kind_;
};

}  // namespace cvvd
