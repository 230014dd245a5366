#pragma once

#include <vector>

#include "sim/surface.h"

namespace cvvd::testing {

// A surface that only writes down what it was asked to draw.
struct DrawOp {
  enum Kind { kCls, kPSet, kLine, kCircle } kind;
  float a = 0, b = 0, c = 0, d = 0;  // point: a, b; line: a, b -> c, d; circle: a, b, radius c
  Colour colour = 0;
  bool operator==(const DrawOp&) const = default;
};

// A surface that draws nothing, for the mechanism's figures alone.
class NullSurface final : public Surface {
 public:
  void Cls() override {}
  void PSet(float, float, Colour) override {}
  void Line(float, float, float, float, Colour) override {}
  void Circle(float, float, float, Colour) override {}
};

class Recorder final : public Surface {
 public:
  void Cls() override { ops.push_back({DrawOp::kCls}); }
  void PSet(float x, float y, Colour colour) override {
    ops.push_back({DrawOp::kPSet, x, y, 0, 0, colour});
  }
  void Line(float x1, float y1, float x2, float y2, Colour colour) override {
    ops.push_back({DrawOp::kLine, x1, y1, x2, y2, colour});
  }
  void Circle(float x, float y, float radius, Colour colour) override {
    ops.push_back({DrawOp::kCircle, x, y, radius, 0, colour});
  }

  std::vector<DrawOp> ops;
};

}  // namespace cvvd::testing
