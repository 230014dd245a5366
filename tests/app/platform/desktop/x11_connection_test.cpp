#include "desktop/x11_connection.h"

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

// Any other BadWindow (3) or BadDrawable (9), whatever the request (131 is an
// extension's, as XInput's and MIT-SHM's are), means the window is gone.
TEST(X11Errors, BadWindowOrDrawableOnOtherRequestsMeansTheWindowIsGone) {
  struct Case {
    int request, error;
    bool gone;
  };
  const Case cases[] = {{25, 3, false}, {131, 3, true},  {130, 9, true}, {4, 3, true},
                        {1, 8, false},  {130, 2, false}, {72, 9, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(MeansWindowGone(c.request, c.error), c.gone) << c.request << " " << c.error;
  }
}
#endif

// The desktop's density, as the X resource database's text gives it.
TEST(X11Density, ReadsXftDpiFromTheResources) {
  struct Case {
    const char* resources;
    double dpi;
  } cases[] = {
      {nullptr, 0},
      {"", 0},
      {"Xft.dpi:\t192\n", 192},
      {"Xcursor.size:\t24\nXft.dpi:\t144\nXft.antialias:\t1\n", 144},
      {"Xft.dpi: 120", 120},
      {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192},  // the last one counts
      {"Xft.dpi:\tlarge\n", 0},
      {"Xft.dpix:\t192\n*Xft.dpi:\t192\n", 0},
      {"Xft.dpi:\t110.5\n", 110.5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XftDpiIn(c.resources), c.dpi) << (c.resources ? c.resources : "(none)");
  }
}

}  // namespace
}  // namespace cvvd
