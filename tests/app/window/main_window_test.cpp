#include "window/main_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "canvas/canvas.h"
#include "scripted_pump.h"
#include "sim/animation.h"
#include "sim/fault.h"
#include "support/mechanism.h"
#include "support/recorder.h"

namespace cvvd {
namespace {

using testing::Char;
using testing::DrawOp;
using testing::Input;
using testing::kEnter;
using testing::kEsc;
using testing::kPi;
using testing::Press;
using testing::Recorder;
using testing::ScriptedPump;
constexpr Pass A = Pass::kAfterStep;
constexpr Pass H = Pass::kHeld;
// What one step draws when the pump shows every step: white over the origin's
// and the pivot's circles (which its full drawing draws again first), its
// erases and trace point as it runs, then its 19 operations in full before
// the picture shows.
constexpr std::size_t kShownStepOps = 2 + 9 + 19;

// Runs the program's activation against a script until it ends.
struct Session {
  explicit Session(std::vector<std::vector<Input>> script, Colour fore_color = kBlack)
      : pump(std::move(script)), form(canvas, pump, fore_color) {}
  void Activate() { EXPECT_THROW(form.Activate(), ProgramEnd); }
  ScriptedPump pump;
  Canvas canvas;
  Quorin form;
};

// A canvas with the reference curve alone.
Canvas CurveOnly() {
  Canvas c;
  LiftTable lift;
  BuildReferenceCurve(lift, kPi, c);
  return c;
}

bool SamePicture(const Canvas& a, const Canvas& b) {
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.ColourAt(x, y) != b.ColourAt(x, y)) return false;
    }
  }
  return true;
}

int CountColour(const Canvas& c, Colour colour) {
  int n = 0;
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) n += c.ColourAt(x, y) == colour;
  }
  return n;
}

TEST(Activation, SetsPiDrawsTheCurveThenAnimates) {
  // Created with another drawing colour, so that only the activation's own
  // setting can make it black.
  Session run({{kEsc}}, kRed);
  bool checked = false;
  run.pump.before_call = [&](std::size_t call) {
    if (call != 0) return;
    checked = true;
    EXPECT_EQ(run.form.numbers.pi, kPi);
    EXPECT_EQ(run.form.fore_color(), kBlack);
    EXPECT_EQ(run.form.lift.at(3600), 36);
    // The curve is complete and the first step has drawn the linkage once.
    const PixelPoint peak = PixelMapping().ToPixel(-0.384615391f, 32);
    EXPECT_EQ(run.canvas.ColourAt(int(peak.x), int(peak.y)), kBlack);
    const PixelPoint pin = PixelMapping().ToPixel(24, 0);
    EXPECT_EQ(run.canvas.ColourAt(int(pin.x), int(pin.y)), kBlue);
    EXPECT_GT(CountColour(run.canvas, kGreen), 0);
  };
  run.Activate();
  EXPECT_TRUE(checked);
  EXPECT_EQ(run.pump.passes, (std::vector<Pass>{A}));
}

// Only the first activation runs the sequence: a later one draws nothing,
// asks for no events and leaves the numbers alone.
TEST(Activation, RunsOnceOnly) {
  Recorder surface;
  ScriptedPump pump({{kEsc}});
  Quorin form(surface, pump);
  EXPECT_THROW(form.Activate(), ProgramEnd);
  const std::size_t ops = surface.ops.size();
  const double joint = form.numbers.x;
  form.numbers.pi = 3;
  EXPECT_NO_THROW(form.Activate());
  EXPECT_EQ(surface.ops.size(), ops);
  EXPECT_EQ(pump.passes.size(), 1u);
  EXPECT_EQ(form.numbers.pi, 3);
  EXPECT_EQ(form.numbers.x, joint);
}

TEST(PauseGate, PressesSuspendAndResumeAtTheEndOfAStep) {
  struct Case {
    const char* what;
    std::vector<std::vector<Input>> script;
    std::vector<Pass> passes;
  } cases[] = {
      {"a press holds, the next resumes", {{Press()}, {}, {Press()}, {kEsc}}, {A, H, H, A}},
      {"right and middle buttons toggle too", {{Press(2)}, {}, {Press(4)}, {kEsc}}, {A, H, H, A}},
      {"two presses in one pass change nothing", {{Press(), Press()}, {kEsc}}, {A, A}},
      {"two presses while held keep it held",
       {{Press()}, {Press(), Press(2)}, {}, {Press()}, {kEsc}},
       {A, H, H, H, A}},
      {"three presses in one pass hold",
       {{Press(), Press(4), Press(2)}, {Press()}, {kEsc}},
       {A, H, A}},
      {"other characters do nothing",
       {{Char(' '), Char('a'), Char('0'), Char(8), Char(9), Char(10), Char(-1)}, {kEsc}},
       {A, A}},
      {"Esc while held ends", {{Press()}, {}, {kEsc}}, {A, H, H}},
      {"the close request ends as Esc does", {{}, {{Input::kClose}}}, {A, A}},
  };
  for (const Case& c : cases) {
    Session run(c.script);
    std::vector<double> joint;
    run.pump.before_call = [&](std::size_t) { joint.push_back(run.form.numbers.x); };
    run.Activate();
    EXPECT_EQ(run.pump.passes, c.passes) << c.what;
    // The linkage moves only between after-step passes.
    for (std::size_t i = 1; i < joint.size(); ++i) {
      if (run.pump.passes[i] == H) {
        EXPECT_EQ(joint[i], joint[i - 1]) << c.what << " pass " << i;
      } else {
        EXPECT_NE(joint[i], joint[i - 1]) << c.what << " pass " << i;
      }
    }
  }
}

TEST(PauseGate, EnterWhileHeldRedrawsTheCurveAndStaysHeld) {
  Session run({{Press()}, {kEnter}, {}, {Press()}, {kEsc}});
  bool checked = false;
  run.pump.before_call = [&](std::size_t call) {
    if (call == 2) {
      checked = true;
      EXPECT_TRUE(SamePicture(run.canvas, CurveOnly())) << "the linkage stays off until resumed";
    }
  };
  run.Activate();
  EXPECT_TRUE(checked);
  EXPECT_EQ(run.pump.passes, (std::vector<Pass>{A, H, H, H, A}));
}

TEST(PauseGate, EnterThenEscInOnePassRedrawsFirstThenEnds) {
  Recorder surface;
  ScriptedPump pump({{}, {kEnter, kEsc, kEnter}});
  Quorin form(surface, pump);
  std::size_t ops_at_gate = 0;
  pump.before_call = [&](std::size_t call) {
    if (call == 1) ops_at_gate = surface.ops.size();
  };
  EXPECT_THROW(form.Activate(), ProgramEnd);
  ASSERT_EQ(surface.ops.size(), ops_at_gate + 1 + 7201 + 1);
  EXPECT_EQ(surface.ops[ops_at_gate].kind, DrawOp::kCls);
  EXPECT_EQ(surface.ops[ops_at_gate + 3601],
            (DrawOp{DrawOp::kPSet, -0.384615391f, 32, 0, 0, kBlack}));
  EXPECT_EQ(surface.ops.back().kind, DrawOp::kCls);
}

// A flood of Enters costs one redraw until a step draws again: the picture
// would be the same.
TEST(PauseGate, EnterAfterEnterWithNoStepBetweenDrawsNothingMore) {
  Recorder surface;
  const std::vector<Input> flood(50, kEnter);
  ScriptedPump pump({{}, {Press()}, flood, flood, {Press()}, {kEnter, kEnter, kEsc}});
  Quorin form(surface, pump);
  std::vector<std::size_t> ops_at_call;
  pump.before_call = [&](std::size_t) { ops_at_call.push_back(surface.ops.size()); };
  EXPECT_THROW(form.Activate(), ProgramEnd);
  ASSERT_EQ(ops_at_call.size(), 6u);
  EXPECT_EQ(pump.passes, (std::vector<Pass>{A, A, H, H, H, A}));
  EXPECT_EQ(ops_at_call[3] - ops_at_call[2], 1u + 7201);  // the first of the flood
  EXPECT_EQ(ops_at_call[4], ops_at_call[3]);              // the rest, and the next flood
  // Resumed, one step, then Enter draws again, once, before Esc's clear.
  EXPECT_EQ(surface.ops.size() - ops_at_call[5], 1u + 7201 + 1);
  EXPECT_EQ(ops_at_call[5] - ops_at_call[4], kShownStepOps);
}

// Draws on both a canvas and a recorder.
class Tee final : public Surface {
 public:
  Tee(Surface& a, Surface& b) : a_(a), b_(b) {}
  void Cls() override { a_.Cls(), b_.Cls(); }
  void PSet(float x, float y, Colour c) override { a_.PSet(x, y, c), b_.PSet(x, y, c); }
  void Line(float x1, float y1, float x2, float y2, Colour c) override {
    a_.Line(x1, y1, x2, y2, c), b_.Line(x1, y1, x2, y2, c);
  }
  void Circle(float x, float y, float r, Colour c) override {
    a_.Circle(x, y, r, c), b_.Circle(x, y, r, c);
  }

 private:
  Surface &a_, &b_;
};

TEST(PauseGate, AfterEnterOneStepLeavesTheCurveAndOneLinkage) {
  // Two and a half revolutions of traces, then Enter, then one more step.
  const std::size_t enter_call = 10472 * 2 + 5000;
  std::vector<std::vector<Input>> script(enter_call + 2);
  script[enter_call] = {kEnter};
  script[enter_call + 1] = {kEsc};
  Canvas canvas;
  Recorder drawn;
  Tee tee(canvas, drawn);
  ScriptedPump pump(script);
  Quorin form(tee, pump);
  bool checked = false;
  pump.before_call = [&](std::size_t call) {
    if (call == enter_call) {
      EXPECT_GT(CountColour(canvas, kRed), 2000);  // traces of earlier revolutions
    }
    if (call == enter_call + 1) {
      // Since the last gate: Enter's clear and curve, then one step, whose
      // last 19 operations are the step in full.
      ASSERT_EQ(drawn.ops.size(), 1u + 7201 + kShownStepOps);
      Canvas expected = CurveOnly();
      for (std::size_t i = drawn.ops.size() - 19; i < drawn.ops.size(); ++i) {
        const DrawOp& op = drawn.ops[i];
        if (op.kind == DrawOp::kPSet) expected.PSet(op.a, op.b, op.colour);
        if (op.kind == DrawOp::kLine) expected.Line(op.a, op.b, op.c, op.d, op.colour);
        if (op.kind == DrawOp::kCircle) expected.Circle(op.a, op.b, op.c, op.colour);
      }
      EXPECT_TRUE(SamePicture(canvas, expected));
      EXPECT_LT(CountColour(canvas, kRed), 600);  // two red bars, the pivot and one trace point
      checked = true;
    }
    drawn.ops.clear();
  };
  EXPECT_THROW(form.Activate(), ProgramEnd);
  EXPECT_TRUE(checked);
}

TEST(KeyPress, OtherCodesDrawNothingAndChangeNothing) {
  Recorder surface;
  ScriptedPump pump({});
  Quorin form(surface, pump);
  for (int code :
       {0, 8, 9, 10, 12, 14, 26, 28, 32, int('A'), int('z'), int('0'), 127, 255, -13, -27, 32767}) {
    form.KeyPress(static_cast<std::int16_t>(code));
  }
  EXPECT_TRUE(surface.ops.empty());
  EXPECT_EQ(form.numbers.stoop, 0);
  form.KeyPress(13);
  EXPECT_EQ(surface.ops.size(), 1u + 7201);
  EXPECT_THROW(form.KeyPress(27), ProgramEnd);
  EXPECT_EQ(surface.ops.back().kind, DrawOp::kCls);
}

TEST(MouseDown, TogglesBetweenZeroAndOne) {
  Recorder surface;
  ScriptedPump pump({});
  Quorin form(surface, pump);
  const double expected[] = {1, 0, 1, 0, 1};
  for (double e : expected) {
    form.MouseDown(1, 3, -61.5f, 99);
    EXPECT_EQ(form.numbers.stoop, e);
  }
}

}  // namespace
}  // namespace cvvd
