// The animation on the real canvas for many revolutions: nothing drifts,
// nothing overflows. bench/long_run.cpp runs the same for 2000 revolutions.
#include "tests/sim/long_run.h"

#include <gtest/gtest.h>

#include "app/canvas.h"
#include "sim/animation.h"
#include "sim/lift_table.h"

namespace cvvd {
namespace {

constexpr double kPi = 3.141592653589793;

struct Mechanism {
  explicit Mechanism(const LinkageConstants& constants) : animation(w, lift, canvas, constants) {
    w.pi = kPi;
    BuildReferenceCurve(lift, kPi, canvas);
  }
  WindowNumbers w;
  LiftTable lift;
  Canvas canvas;
  Animation animation;
};

TEST(LongRun, SeventeenRevolutionsOnTheCanvasHoldEverything) {
  Mechanism m(kLinkage);
  int seen = 0;
  const testing::LongRun run =
      testing::RunRevolutions(m.animation, m.w, 17, [&](const testing::LongRun&) { ++seen; });
  EXPECT_TRUE(run.ok()) << run.failure;
  EXPECT_EQ(run.steps, 17 * 10472);
  EXPECT_EQ(seen, 17);
  EXPECT_LT(run.worst_side, 1e-9);
  EXPECT_LT(run.worst_pivot, 1e-9);
}

// The check is not blind: with the control pivot this far out, the arm and
// the coupler cannot reach the drive pin for part of the turn, and it says so
// at the first step where they cannot.
TEST(LongRun, ReportsALinkageThatCannotClose) {
  LinkageConstants far = kLinkage;
  far.ecc = 60;
  Mechanism m(far);
  const testing::LongRun run = testing::RunRevolutions(m.animation, m.w, 1, [](auto&) {});
  EXPECT_FALSE(run.ok());
  EXPECT_NE(run.failure.find("er = 1"), std::string::npos) << run.failure;
  EXPECT_GT(run.steps, 1);
  EXPECT_LT(run.steps, 10472);
}

}  // namespace
}  // namespace cvvd
