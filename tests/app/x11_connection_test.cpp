#include "app/x11_connection.h"

#include <gtest/gtest.h>

namespace cvvd {
namespace {

#ifdef CVVD_HAVE_X11
// Protocol numbers: SendEvent is request 25, CreateWindow 1, DestroyWindow 4;
// BadValue is error 2, BadWindow 3, BadMatch 8.
TEST(X11Errors, OnlyASendEventToAWindowThatIsGoneIsLetPass) {
  struct Case {
    int request, error;
    bool harmless;
  };
  const Case cases[] = {{25, 3, true}, {25, 2, false}, {25, 8, false},
                        {1, 3, false}, {4, 3, false},  {1, 8, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsHarmlessX11Error(c.request, c.error), c.harmless) << c.request << " " << c.error;
  }
}
#endif

}  // namespace
}  // namespace cvvd
