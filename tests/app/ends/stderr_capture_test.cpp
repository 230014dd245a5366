/*
 * Checks the two halves of handling stray error text: OneLine folds it into one short printable
 * line, and StderrCapture holds back what reaches descriptor 2 while it lives.
 */
#include "ends/stderr_capture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace cvvd {
namespace {

TEST(OneLine, KeepsPrintableTextOnOneTrimmedLine) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Only the escape byte itself goes, so the printable "[31m" after it stays; bytes outside ASCII
  // are dropped, leaving "t" of the accented word.
  const Case cases[] = {
      {"", ""},
      {"Maximum number of clients reached\n\n", "Maximum number of clients reached"},
      {"  two\r\nlines\t here \n", "two lines here"},
      {"escape \x1b[31mred\x1b[0m bell\a", "escape [31mred[0m bell"},
      {"\xc3\xa9t\xc3\xa9", "t"},
      {"\n\n\t ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(OneLine(c.in), c.out) << c.in;
}

TEST(OneLine, CutsLongTextWithAnEllipsis) {
  // The limit includes the three dots: 500 characters cut to 10 keep seven, while exactly 10 pass
  // whole.
  EXPECT_EQ(OneLine(std::string(500, 'x'), 10), "xxxxxxx...");
  EXPECT_EQ(OneLine("abcdefghij", 10), "abcdefghij");
}

// What C code writes straight to descriptor 2 is held back, standard error
// works again afterwards, and what nobody took is let through at the end.
TEST(StderrCapture, HoldsBackDirectWritesUntilTaken) {
  std::string taken;
  {
    StderrCapture capture;
    const char text[] = "Authorization required\n";
    ASSERT_EQ(::write(STDERR_FILENO, text, sizeof text - 1), ssize_t(sizeof text - 1));
    std::fputs("and through stdio\n", stderr);
    taken = capture.Take();
    EXPECT_EQ(capture.Take(), "");
  }
  EXPECT_EQ(taken, "Authorization required\nand through stdio\n");

  // Started before the inner capture, so that what its destructor lets through at the block's end
  // lands here.
  testing::internal::CaptureStderr();
  {
    StderrCapture capture;
    std::fputs("not taken\n", stderr);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "not taken\n");
}

}  // namespace
}  // namespace cvvd
