#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace cvvd {

// The window could not be opened; what() says why.
class NoWindow : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The window went away while the program ran; what() says how.
class LostWindow : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The one line the program prints for each, the one place that words it.
std::string CannotOpenLine(std::string_view why);
std::string LostLine(std::string_view why);

// For a window lost where nothing can unwind (inside the X library's
// handlers): prints the line and ends the process at once, status 1.
[[noreturn]] void EndLost(std::string_view why);

}  // namespace cvvd
