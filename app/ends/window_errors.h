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

// From now on the window is there to be lost; before, it was still being
// opened.
void NoteWindowOpen();

// For a window gone where nothing can unwind (inside the X library's
// handlers): prints the line, the one for a window that could not be opened
// while it was still being opened, and ends the process at once, status 1.
[[noreturn]] void EndWindowGone(std::string_view why);

}  // namespace cvvd
