// The animation on the real canvas for many revolutions: nothing drifts,
// nothing overflows. bench/long_run.cpp runs the same for 2000 revolutions.
#include "support/long_run.h"

#include <gtest/gtest.h>

#include "canvas/canvas.h"
#include "sim/animation.h"
#include "support/mechanism.h"
#include "support/recorder.h"

namespace cvvd {
namespace {

using testing::Mechanism;

TEST(LongRun, SeventeenRevolutionsOnTheCanvasHoldEverything) {
  Canvas canvas;
  Mechanism m(canvas);
  int seen = 0;
  const testing::LongRun run =
      testing::RunRevolutions(m.animation, m.w, 17, [&](const testing::LongRun&) { ++seen; });
  EXPECT_TRUE(run.ok()) << run.failure;
  EXPECT_EQ(run.steps, 17 * 10472);
  EXPECT_EQ(seen, 17);
  EXPECT_LT(run.worst_side, 1e-9);
  EXPECT_LT(run.worst_pivot, 1e-9);
}

// The pivot's 16 places stay exactly where the first 16 revolutions put
// them, however long it runs: a million revolutions are 11 days of running.
TEST(LongRun, TheControlPivotKeepsItsSixteenPlaces) {
  testing::NullSurface none;
  Mechanism m(none);
  EXPECT_EQ(testing::PivotDrift(m.animation, 1000000), 0);
}

// The check is not blind: with the control pivot this far out, the arm and
// the coupler cannot reach the drive pin for part of the turn, and it says so
// at the first step where they cannot.
TEST(LongRun, ReportsALinkageThatCannotClose) {
  LinkageConstants far = kLinkage;
  far.ecc = 60;
  Canvas canvas;
  Mechanism m(canvas, far);
  const testing::LongRun run = testing::RunRevolutions(m.animation, m.w, 1, [](auto&) {});
  EXPECT_FALSE(run.ok());
  EXPECT_NE(run.failure.find("er = 1"), std::string::npos) << run.failure;
  EXPECT_GT(run.steps, 1);
  EXPECT_LT(run.steps, 10472);
}

}  // namespace
}  // namespace cvvd
