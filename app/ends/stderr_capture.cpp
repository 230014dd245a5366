/*
 * Diverts file descriptor 2 into a temporary file while a capture is active, keeping a duplicate
 * of the real one through which WriteProgramLine still gets out. Take undoes the diversion and
 * hands back the text, which OneLine can flatten for a message.
 */
#include "ends/stderr_capture.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace cvvd {

namespace {
// A sig_atomic_t, so a signal handler reads a whole value even while a capture switches it.
volatile std::sig_atomic_t program_stderr = STDERR_FILENO;
}

int ProgramStderr() {
  return program_stderr;
}

void WriteProgramLine(std::string_view line) {
  // The write below bypasses stdio's buffer and could otherwise overtake earlier text.
  std::fflush(stderr);
  std::string text(line);
  text += '\n';
  for (std::size_t done = 0; done < text.size();) {
    const auto n = ::write(ProgramStderr(), text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += std::size_t(n);
  }
}

StderrCapture::StderrCapture() {
  std::fflush(stderr);
  file_ = std::tmpfile();        // unnamed, gone when closed
  if (file_ == nullptr) return;  // nothing held back, nothing lost
  saved_ = ::dup(STDERR_FILENO);
  if (saved_ < 0 || ::dup2(::fileno(file_), STDERR_FILENO) < 0) {
    if (saved_ >= 0) ::close(saved_);
    std::fclose(file_);
    saved_ = -1;
    file_ = nullptr;
    return;
  }
  program_stderr = saved_;
}

StderrCapture::~StderrCapture() {
  const std::string held = Take();
  if (!held.empty()) {
    // Nobody asked for it: let it through after all.
    std::fwrite(held.data(), 1, held.size(), stderr);
  }
}

std::string StderrCapture::Take() {
  if (saved_ < 0) return "";
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  // Switched back before saved_ is closed, so that a handler running in between never gets a
  // closed descriptor.
  program_stderr = STDERR_FILENO;
  ::close(saved_);
  saved_ = -1;
  std::string text;
  if (::lseek(::fileno(file_), 0, SEEK_SET) == 0) {
    char buffer[4096];
    ssize_t n;
    // The limit is tested before each read, so the text can pass it by less than one buffer.
    while (text.size() < 65536 && (n = ::read(::fileno(file_), buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  std::fclose(file_);
  file_ = nullptr;
  return text;
}

std::string OneLine(std::string_view text, std::size_t max_length) {
  std::string line;
  bool blank = false;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u == ' ' || u == '\t' || u == '\n' || u == '\r') {
      // Remembered until the next printable character, so blanks at either end leave no space.
      blank = !line.empty();
      continue;
    }
    if (u < 0x21 || u > 0x7e) continue;
    if (blank) line += ' ';
    blank = false;
    line += c;
  }
  if (line.size() > max_length) {
    line.resize(max_length > 3 ? max_length - 3 : 0);
    line += "...";
  }
  return line;
}

}  // namespace cvvd
