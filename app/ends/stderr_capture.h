#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace cvvd {

// Holds back what is written to standard error (file descriptor 2, so also
// what C libraries write there directly) while it lives, so a library's own
// complaint can be folded into the program's one-line message.
class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Puts standard error back and returns what was written meanwhile. Later
  // calls return "".
  std::string Take();

 private:
  int saved_ = -1;             // the real standard error, while capturing
  std::FILE* file_ = nullptr;  // where writes go meanwhile
};

// Where the program's own lines go: the real standard error, even while a
// capture holds back what is written to file descriptor 2. Safe to call
// from a signal handler.
int ProgramStderr();
// Writes one of the program's own lines there, with its line end.
void WriteProgramLine(std::string_view line);

// Text from outside (a server's reason, a library's message) made fit for one
// line of the program's own: printable ASCII only, runs of blanks and line
// ends as one space, trimmed, and cut at max_length characters with "...".
std::string OneLine(std::string_view text, std::size_t max_length = 200);

}  // namespace cvvd
