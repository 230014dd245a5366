// The mechanism and its picture do not drift unseen: the state after 17
// revolutions and the canvas after one are hashed and compared with the
// values recorded when they were last looked at and found right. A change in
// the solver, the animation or the pixel rules changes a hash; the canvas's
// picture is then written out for a reviewer to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "canvas/canvas.h"
#include "sim/animation.h"
#include "support/mechanism.h"
#include "support/png.h"
#include "support/recorder.h"

namespace cvvd {
namespace {

using testing::Mechanism;

// FNV-1a over 64-bit words.
class Hash {
 public:
  void Add(std::uint64_t word) {
    for (int i = 0; i < 8; ++i) {
      value_ ^= (word >> (8 * i)) & 0xFF;
      value_ *= 0x100000001B3u;
    }
  }
  // A position or angle to 1e-9: the last bits of sine and cosine are the
  // platform's, the mechanism's figures are not.
  void AddRounded(double v) { Add(static_cast<std::uint64_t>(std::llround(v * 1e9))); }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0xCBF29CE484222325u;
};

TEST(Determinism, StateAfterSeventeenRevolutions) {
  testing::NullSurface none;
  Mechanism m(none);
  for (int rev = 0; rev < 17; ++rev) RunRevolution(m.animation, [] {});
  const LinkageState& s = m.state();
  Hash hash;
  for (const double v : {s.phase, s.cx, s.cy, s.ang, s.px, s.py, s.lpx, s.lpy, s.lx, s.ly, s.qx,
                         s.qy, s.lqx, s.lqy, s.outang, s.deg, m.w.x, m.w.y, m.w.er}) {
    hash.AddRounded(v);
  }
  hash.Add(static_cast<std::uint64_t>(s.idx));
  EXPECT_EQ(hash.value(), 0x7244385f4a59e2a3u) << std::hex << "state hash 0x" << hash.value();
}

TEST(Determinism, CanvasAfterOneRevolution) {
  Canvas canvas;
  Mechanism m(canvas);
  RunRevolution(m.animation, [] {});
  Hash hash;
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) hash.Add(canvas.ColourAt(x, y));
  }
  constexpr std::uint64_t kRecorded = 0x7c0ba82ea6c865d9u;
  if (hash.value() != kRecorded) {
    const std::string path = std::filesystem::absolute("determinism-canvas.png").string();
    const bool written =
        testing::WritePng(path, canvas.width(), canvas.height(),
                          [&](int x, int y) { return SwapRedBlue(canvas.ColourAt(x, y)); });
    ADD_FAILURE() << std::hex << "canvas hash 0x" << hash.value() << ", recorded 0x" << kRecorded
                  << "; the picture " << (written ? "is at " : "could not be written to ") << path;
  }
}

}  // namespace
}  // namespace cvvd
