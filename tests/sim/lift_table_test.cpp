/*
 * Checks the table of 7201 lift values and the curve plotted from it. BuildReferenceCurve fills
 * the table and draws one point per entry in the same pass; RedrawReferenceCurve draws again from
 * what is stored. The fixture builds both anew for each test, so a test may alter its table
 * freely. The remaining tests cover indexes outside the table and floating-point flags raised
 * beforehand.
 */
#include "sim/lift_table.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

#include "sim/fault.h"
#include "support/mechanism.h"
#include "support/recorder.h"

namespace cvvd {
namespace {

using testing::DrawOp;
using testing::kPi;
using testing::Recorder;

class LiftTableTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildReferenceCurve(lift, kPi, surface); }
  LiftTable lift;
  Recorder surface;
};

// The values fit 18 * (1 - cos(2 * pi * (i - 2400) / 2400)) between 2400 and 4800, and zero
// outside. Entry 3000 is a quarter of the way, where the cosine vanishes and leaves 18; entry 3600
// is halfway and gives 36. A tolerance of 0 demands the exact value.
TEST_F(LiftTableTest, EntriesHoldTheReferenceLift) {
  struct Case {
    int i;
    double value;
    double tolerance;
  } cases[] = {
      {0, 0, 0},
      {2399, 0, 0},
      {4801, 0, 0},
      {7200, 0, 0},
      {2400, 0, 0},
      {4800, 0, 0},
      {2401, 6.1685e-5, 1e-9},
      {4799, 6.1685e-5, 1e-9},
      {3000, 18, 1e-13},
      {4200, 18, 1e-13},
      {3600, 36, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(lift.at(c.i), c.value, c.tolerance) << "entry " << c.i;

  int nonzero = 0;
  for (int i = 0; i < LiftTable::kSize; ++i) {
    if (lift.at(i) != 0) {
      ++nonzero;
      EXPECT_TRUE(i >= 2401 && i <= 4799) << i;
    }
    EXPECT_LE(lift.at(i), 36);
    EXPECT_GE(lift.at(i), 0);
    if (i != 3600) {
      EXPECT_LT(lift.at(i), 36) << i;
    }
  }
  // Entries 2401 to 4799 number 2399, so together with the range check above this proves that none
  // of them is zero.
  EXPECT_EQ(nonzero, 2399);
  for (int k = 0; k <= 1200; ++k) EXPECT_NEAR(lift.at(3600 - k), lift.at(3600 + k), 1e-13) << k;
}

// A point lies at x = 55 - i / 65 and y = 68 - lift: entry 3575 falls at x = 0, and entry 3000
// with its lift of 18 at y = 50.
TEST_F(LiftTableTest, PlotsOnePointPerEntryRightToLeft) {
  ASSERT_EQ(surface.ops.size(), 7201u);
  struct Case {
    int i;
    float x, y;
  } cases[] = {
      {0, 55, 68},
      {65, 54, 68},
      {2400, 18.0769234f, 68},
      {2401, 18.0615387f, 67.9999390f},
      {3000, 8.84615421f, 50},
      {3575, 0, 32.0385399f},
      {3600, -0.384615391f, 32},
      {4225, -10, 51.1772575f},
      {4800, -18.8461533f, 68},
      {6500, -45, 68},
      {7200, -55.7692299f, 68},
  };
  for (const Case& c : cases) {
    const DrawOp& op = surface.ops[c.i];
    EXPECT_EQ(op.kind, DrawOp::kPSet);
    EXPECT_FLOAT_EQ(op.a, c.x) << "entry " << c.i;
    EXPECT_FLOAT_EQ(op.b, c.y) << "entry " << c.i;
  }
  for (int i = 0; i < 7201; ++i) {
    const DrawOp& op = surface.ops[i];
    EXPECT_EQ(op.colour, kBlack);
    if (i > 0) {
      // 65 entries to a unit, falling to the left: every X different.
      EXPECT_LT(op.a, surface.ops[i - 1].a) << i;
      EXPECT_NEAR(surface.ops[i - 1].a - op.a, 1 / 65.0, 1e-5) << i;
    }
    if (i < 2401 || i > 4799) {
      EXPECT_EQ(op.b, 68) << i;
    }
  }
}

TEST_F(LiftTableTest, RedrawPlotsTheSamePointsFromTheTable) {
  Recorder again;
  RedrawReferenceCurve(lift, again);
  EXPECT_EQ(again.ops, surface.ops);

  // It reads the stored entries rather than computing them anew.
  lift.set(3600, 10);
  Recorder altered;
  RedrawReferenceCurve(lift, altered);
  // 68 - 10: the changed entry moves its own point, and the neighbour checked next stays put.
  EXPECT_EQ(altered.ops[3600].b, 58);
  EXPECT_EQ(altered.ops[3599], surface.ops[3599]);
}

TEST_F(LiftTableTest, IndexOutsideTheTableIsTheSubscriptFault) {
  // The first index on either side of the valid 0 to 7200, then the extremes of int. The lowest is
  // written as a difference because 2147483648 does not fit an int.
  for (int i : {-1, 7201, -2147483647 - 1, 2147483647}) {
    try {
      (void)lift.at(i);
      ADD_FAILURE() << "read of " << i << " passed";
    } catch (const Fault& f) {
      EXPECT_EQ(f.kind(), Fault::Kind::kSubscriptOutOfRange);
      EXPECT_NE(std::string(f.what()).find("subscript out of range"), std::string::npos);
    }
    // Writing obeys the same bounds as reading.
    EXPECT_THROW(lift.set(i, 1), Fault);
  }
}

TEST(LiftTable, FlagLeftRaisedBeforehandIsNoFault) {
  LiftTable lift;
  Recorder surface;
  // These flags stay raised until something clears them, so earlier arithmetic can leave them up.
  // The build must not take them for a fault of its own.
  std::feraiseexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  EXPECT_NO_THROW(BuildReferenceCurve(lift, kPi, surface));
  EXPECT_EQ(lift.at(3600), 36);
}

}  // namespace
}  // namespace cvvd
