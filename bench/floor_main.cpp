// The measuring floor: the program with the same steps and frames, but only
// the trace points and the curve reach the canvas, no linkage. Every frame
// presents the tiles its trace points were drawn on, red already or not, as
// every frame of the program presents something: the floor pays the frame's
// fixed cost too.
#include <SDL.h>

#include <optional>

#include "canvas/canvas.h"
#include "run/program.h"

namespace {

class TracesOnly final : public cvvd::Surface {
 public:
  explicit TracesOnly(cvvd::Canvas& canvas) : canvas_(canvas) {}
  void Cls() override { canvas_.Cls(); }
  void PSet(float x, float y, cvvd::Colour colour) override {
    canvas_.PSet(x, y, colour);
    canvas_.MarkChanged(x, y);
  }
  void Line(float, float, float, float, cvvd::Colour) override {}
  void Circle(float, float, float, cvvd::Colour) override {}

 private:
  cvvd::Canvas& canvas_;
};

class Floor final : public cvvd::Variant {
 public:
  cvvd::Surface& SurfaceFor(cvvd::Canvas& canvas) override { return traces_.emplace(canvas); }

 private:
  std::optional<TracesOnly> traces_;
};

}  // namespace

int main(int, char**) {
  Floor floor;
  return cvvd::RunProgram(floor);
}
