/*
 * Checks the linkage animation one step at a time, over whole revolutions and in its endless loop.
 * BeginRevolution comes first, then Step computes and draws the current position and Advance moves
 * on to the next; RunRevolution does a full turn and calls back after each step. The tests read
 * the live state through references and compare the drawing with the operations kept by a
 * Recorder. The last tests cover the rounding and the angle rule by themselves.
 */
#include "sim/animation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/mechanism.h"
#include "support/recorder.h"

namespace cvvd {
namespace {

using testing::DrawOp;
using testing::kPi;
using testing::Mechanism;
using testing::NullSurface;
using testing::Recorder;

class AnimationTest : public ::testing::Test {
 protected:
  // The body runs after the members are built, so the operations list starts at the first step's
  // drawing and fixed positions such as ops[12] hold.
  AnimationTest() { surface.ops.clear(); }  // the curve's points

  // The order of the members matters: m is built on surface, and the references below point into
  // m.
  Recorder surface;
  Mechanism m{surface};
  WindowNumbers& w = m.w;
  Animation& animation = m.animation;
  const LinkageState& s = m.state();
};

TEST_F(AnimationTest, FirstStepOfTheRun) {
  animation.BeginRevolution();
  animation.Step();
  EXPECT_DOUBLE_EQ(s.cx, 7);
  EXPECT_DOUBLE_EQ(s.cy, 0);
  EXPECT_DOUBLE_EQ(s.px, 24);
  EXPECT_DOUBLE_EQ(s.py, 0);
  EXPECT_NEAR(w.x, 15.5, 1e-12);  // x, y hold the first joint after the step
  // The joint lies midway between (7, 0) and (24, 0), 8.5 from each along x. With 8.5 squared plus
  // 503.75 making 576, both links are 24 long.
  EXPECT_NEAR(w.y, -std::sqrt(503.75), 1e-12);
  EXPECT_NEAR(s.qx, -8.5, 1e-12);
  EXPECT_NEAR(s.qy, -22.444376, 1e-6);
  EXPECT_NEAR(s.outang, 4.3503662, 1e-7);
  // This is twice outang in degrees: 4.3503662 radians are 249.25762 degrees, doubled 498.51524,
  // rounded to a tenth 498.5.
  EXPECT_EQ(s.deg, 498.5);
  EXPECT_EQ(s.idx, 0);
  EXPECT_EQ(w.er, 0);

  const DrawOp& trace = surface.ops[12];
  EXPECT_EQ(trace.kind, DrawOp::kPSet);
  // The numbers fit 55 - (10 * deg + 2400) / 65: 4985 + 2400 is 7385, and 55 - 7385 / 65 is
  // -58.615383.
  EXPECT_EQ(trace.a, -58.615383f);
  EXPECT_EQ(trace.b, 68);
  EXPECT_EQ(trace.colour, kRed);
}

TEST_F(AnimationTest, FirstStepDrawsNineteenOperationsInOrder) {
  animation.BeginRevolution();
  animation.Step();
  // The surface receives single precision, so the doubles are narrowed first for the exact
  // comparison.
  const float jx = float(w.x), jy = float(w.y), qx = float(s.qx), qy = float(s.qy);
  const std::vector<DrawOp> expected = {
      {DrawOp::kCircle, 0, 0, 1, 0, kBlue},   {DrawOp::kCircle, 7, 0, 1, 0, kRed},
      {DrawOp::kLine, 7, 0, 0, 0, kWhite},  // the previous joint is still at the origin
      {DrawOp::kLine, 7, 0, jx, jy, kRed},    {DrawOp::kCircle, 0, 0, 1, 0, kWhite},
      {DrawOp::kCircle, jx, jy, 1, 0, kBlue}, {DrawOp::kLine, 0, 0, 0, 0, kWhite},
      {DrawOp::kLine, 24, 0, jx, jy, kRed},   {DrawOp::kCircle, 0, 0, 1, 0, kWhite},
      {DrawOp::kCircle, 24, 0, 1, 0, kBlue},  {DrawOp::kLine, 0, 0, 0, 0, kWhite},
      {DrawOp::kLine, 0, 0, 24, 0, kBlue},    {DrawOp::kPSet, -58.615383f, 68, 0, 0, kRed},
      {DrawOp::kLine, 0, 0, 0, 0, kWhite},    {DrawOp::kLine, jx, jy, qx, qy, kGreen},
      {DrawOp::kLine, 0, 0, 0, 0, kWhite},    {DrawOp::kLine, 0, 0, qx, qy, kGreen},
      {DrawOp::kCircle, 0, 0, 1, 0, kWhite},  {DrawOp::kCircle, qx, qy, 1, 0, kBlue},
  };
  EXPECT_EQ(surface.ops, expected);
}

TEST_F(AnimationTest, SecondStepErasesTheFirst) {
  animation.BeginRevolution();
  animation.Step();
  // Copied before the next step, because w and s refer to live state that it overwrites.
  const float jx = float(w.x), jy = float(w.y), qx = float(s.qx), qy = float(s.qy);
  animation.Advance();
  surface.ops.clear();
  animation.Step();
  EXPECT_EQ(s.idx, 1);
  EXPECT_EQ(s.deg, 498.6);
  // A tenth of a degree more moves the trace 1/65 to the left, from -58.615383 to -58.630769.
  EXPECT_NEAR(surface.ops[12].a, -58.630769, 1e-5);
  // Each white operation retraces what the first step drew at that place.
  EXPECT_EQ(surface.ops[2], (DrawOp{DrawOp::kLine, 7, 0, jx, jy, kWhite}));
  EXPECT_EQ(surface.ops[4], (DrawOp{DrawOp::kCircle, jx, jy, 1, 0, kWhite}));
  EXPECT_EQ(surface.ops[6], (DrawOp{DrawOp::kLine, 24, 0, jx, jy, kWhite}));
  EXPECT_EQ(surface.ops[8], (DrawOp{DrawOp::kCircle, 24, 0, 1, 0, kWhite}));
  EXPECT_EQ(surface.ops[10], (DrawOp{DrawOp::kLine, 0, 0, 24, 0, kWhite}));
  EXPECT_EQ(surface.ops[13], (DrawOp{DrawOp::kLine, jx, jy, qx, qy, kWhite}));
  EXPECT_EQ(surface.ops[15], (DrawOp{DrawOp::kLine, 0, 0, qx, qy, kWhite}));
  EXPECT_EQ(surface.ops[17], (DrawOp{DrawOp::kCircle, qx, qy, 1, 0, kWhite}));
}

TEST_F(AnimationTest, RevolutionsHaveTheirStepCountAndTheirPivot) {
  int steps = 0;
  std::int32_t last_idx = -1;
  double last_ang = -1;
  RunRevolution(animation, [&] {
    ++steps;
    last_idx = s.idx;
    last_ang = s.ang;
  });
  // The angle grows by 0.0006 a step, and 10471 * 0.0006 = 6.2826 is the last value below a full
  // turn; counting the step at zero gives 10472.
  EXPECT_EQ(steps, 10472);
  EXPECT_EQ(last_idx, 7199);
  // The angle is a running sum, and its rounding error of about 1.1e-12 is part of the expected
  // value. Computing it as step number times 0.0006 would miss the tolerance.
  EXPECT_NEAR(last_ang, 6.282600000001139, 1e-12);

  bool first = true;
  RunRevolution(animation, [&] {
    if (!first) return;
    first = false;
    // The pivot has turned by -22.5 degrees on its circle of radius 7: 7 * cos(22.5) is 6.4671567
    // and 7 * sin(22.5) is 2.6787840.
    EXPECT_NEAR(s.cx, 6.4671567, 1e-7);
    EXPECT_NEAR(s.cy, -2.6787840, 1e-7);
    EXPECT_NEAR(w.x, 18.601859, 1e-6);
    EXPECT_NEAR(w.y, -23.385039, 1e-6);
    EXPECT_NEAR(s.qx, -5.398141, 1e-6);
    EXPECT_NEAR(s.qy, -23.385039, 1e-6);
    EXPECT_EQ(s.deg, 514.0);
    EXPECT_EQ(surface.ops.back().kind, DrawOp::kCircle);
    // Counted from the end, as the first revolution's operations are still in the list. The trace
    // is number 12 of a step's 19, seven from the end; 55 - (5140 + 2400) / 65 gives -61.
    EXPECT_EQ(surface.ops[surface.ops.size() - 7].a, -61.0f);
  });
}

TEST(Animation, RhombusHoldsAndIndexStaysInTheTable) {
  // A Recorder would pile up 17 * 10472 * 19 operations here, about 3.4 million.
  NullSurface none;
  Mechanism quiet(none);
  const LinkageState& q = quiet.state();
  const WindowNumbers& w = quiet.w;
  for (int rev = 0; rev < 17; ++rev) {
    int steps = 0;
    RunRevolution(quiet.animation, [&] {
      // Counted before the assertions, since a failing ASSERT leaves only this callback and the
      // revolution goes on.
      ++steps;
      // Second joint = first joint - drive pin.
      ASSERT_NEAR(q.qx, w.x - q.px, 1e-12) << rev << " " << steps;
      ASSERT_NEAR(q.qy, w.y - q.py, 1e-12) << rev << " " << steps;
      ASSERT_GE(q.idx, 0);
      ASSERT_LE(q.idx, 7199);
      ASSERT_GE(q.deg, -180);
      ASSERT_LE(q.deg, 540);
    });
    ASSERT_EQ(steps, 10472) << rev;
  }
  EXPECT_EQ(w.er, 0);
  // Sixteen revolutions bring the pivot back round.
  EXPECT_NEAR(q.cx, 7, 1e-9);
  EXPECT_NEAR(q.cy, 0, 1e-9);
}

// The endless loop runs its gate after every step, revolution after
// revolution, and only the gate's exception ends it.
TEST(Animation, AnimateLinkageCallsTheGateAfterEveryStep) {
  struct Stop {};
  Recorder surface;
  Mechanism m(surface);
  surface.ops.clear();
  const std::int64_t last = 10472 + 5;  // into the second revolution
  std::int64_t gates = 0;
  bool drawn_before_every_gate = true;
  EXPECT_THROW(AnimateLinkage(m.animation,
                              [&] {
                                ++gates;
                                // Nineteen operations a step, with nothing extra drawn between
                                // revolutions.
                                drawn_before_every_gate &=
                                    surface.ops.size() == std::size_t(19 * gates);
                                if (gates == last) throw Stop{};
                              }),
               Stop);
  EXPECT_EQ(gates, last);
  EXPECT_TRUE(drawn_before_every_gate);
  EXPECT_NEAR(m.state().cx, 6.4671567, 1e-7);  // the second revolution's pivot
}

TEST(Rounding, TiesGoToEvenAndTenthsKeepTheirSign) {
  struct Case {
    double in, out;
  } halves[] = {{4985.5, 4986}, {4984.5, 4984}, {-1234.5, -1234}, {0.5, 0}, {1.5, 2}, {-0.5, -0}};
  for (const Case& c : halves) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
  // Whole turns of the doubled angle, 720 degrees, are taken off toward zero: 730 becomes 10 and
  // -730 becomes -10, while 540 and -180 stay.
  struct Tenth {
    double degrees, out;
  } tenths[] = {{498.51524, 498.5}, {514.00335, 514.0}, {540, 540},
                {-180, -180},       {-730, -10},        {730, 10}};
  for (const Tenth& t : tenths) EXPECT_DOUBLE_EQ(RoundToTenth(t.degrees), t.out) << t.degrees;
}

// Results run from just above -pi/2 to 3 * pi/2, so (1, -1) stays negative while (-1, -1) gives 5
// * pi/4. With dx zero, only a positive dy gives pi/2; (0, 0) falls in with (0, -1).
TEST(DirectionAngle, FollowsTheQuadrantRule) {
  struct Case {
    double dx, dy, angle;
  } cases[] = {{1, 0, 0},         {1, 1, kPi / 4}, {-1, 1, 3 * kPi / 4}, {-1, -1, 5 * kPi / 4},
               {1, -1, -kPi / 4}, {0, 1, kPi / 2}, {0, -1, 3 * kPi / 2}, {0, 0, 3 * kPi / 2},
               {-1, 0, kPi}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(DirectionAngle(c.dx, c.dy, kPi), c.angle);
}

}  // namespace
}  // namespace cvvd
