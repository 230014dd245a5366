// cvvd: a window that shows a valve-lift curve and animates the linkage that
// stretches it. Mouse click suspends and resumes, Enter clears and redraws the
// curve, Esc quits.
#include <SDL.h>  // on Windows its main becomes SDL's, which WinMain calls

#include "run/program.h"

int main(int, char**) {
  cvvd::Variant program;
  return cvvd::RunProgram(program);
}
