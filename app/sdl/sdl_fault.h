#pragma once

namespace cvvd {

// A failure that SDL reported, with SDL's reason: a drawing failure (a
// Fault), which ends the program as one.
[[noreturn]] void FailFromSdl(const char* what);

}  // namespace cvvd
