// What showing a frame costs an X server, for each way of showing it: a bare
// client of its own window, with no SDL, that runs the animation's frames on
// a canvas at 60 a second (175 deferred steps, then the linkage drawn in
// full) and shows each one way, or shows the same fixed set every frame.
// bench/x11_costs.py runs it under Xvfb and reads the server's share.
//
// usage: cvvd_x11_costs MODE DPI SECONDS
//   points        the changed pixels as points, one request a colour
//   points-sorted the same, in the order of their places in memory
//   runs          the changed pixels as runs along the rows, one colour each,
//                 filled as rectangles a pixel high, one request a colour
//   shared-rects  the changed tiles' rectangles from a shared image, then a
//                 wait for the server to have read them (XSync)
//   image-rects   the same rectangles copied into the requests
//   floor         one point a frame
//   rects:N:W:H   N rectangles of W x H pixels a frame from the shared image,
//                 in a row across the window, and the wait
//   points:N:K    N points a frame, spread over the window, in K colours (1
//                 unless told), one request each
// Prints, at the end, what a frame showed on the average.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "support/mechanism.h"

namespace {

using cvvd::Canvas;
using cvvd::PixelMapping;
using cvvd::PixelRect;

constexpr long kFrameNs = 1000000000L / 60;
constexpr int kStepsPerFrame = 175;

struct Shown {
  Display* display;
  ::Window window;
  GC gc;
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
};

Shown Open(int width, int height) {
  Shown w{};
  w.display = XOpenDisplay(nullptr);
  if (w.display == nullptr) std::exit((std::fprintf(stderr, "no display\n"), 1));
  const int screen = DefaultScreen(w.display);
  w.window = XCreateSimpleWindow(w.display, RootWindow(w.display, screen), 0, 0, unsigned(width),
                                 unsigned(height), 0, 0, WhitePixel(w.display, screen));
  XSelectInput(w.display, w.window, StructureNotifyMask);
  XMapWindow(w.display, w.window);
  for (XEvent e;;) {
    XNextEvent(w.display, &e);
    if (e.type == MapNotify) break;
  }
  XGCValues values{};
  values.graphics_exposures = False;
  w.gc = XCreateGC(w.display, w.window, GCGraphicsExposures, &values);
  w.image = XShmCreateImage(w.display, DefaultVisual(w.display, screen), 24, ZPixmap, nullptr,
                            &w.segment, unsigned(width), unsigned(height));
  w.segment.shmid = shmget(IPC_PRIVATE, std::size_t(w.image->bytes_per_line) * unsigned(height),
                           IPC_CREAT | 0600);
  w.segment.shmaddr = w.image->data = static_cast<char*>(shmat(w.segment.shmid, nullptr, 0));
  XShmAttach(w.display, &w.segment);
  XSync(w.display, False);
  shmctl(w.segment.shmid, IPC_RMID, nullptr);
  std::memset(w.image->data, 0xFF, std::size_t(w.image->bytes_per_line) * unsigned(height));
  return w;
}

void SleepUntil(timespec& next) {
  next.tv_nsec += kFrameNs;
  if (next.tv_nsec >= 1000000000L) next.tv_nsec -= 1000000000L, ++next.tv_sec;
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
}

struct Tally {
  double frames = 0, points = 0, colours = 0, rects = 0, pixels = 0;
};

void PutRects(Shown& w, const std::vector<PixelRect>& rects, bool shared, Tally& tally) {
  for (const PixelRect& r : rects) {
    if (shared) {
      XShmPutImage(w.display, w.window, w.gc, w.image, r.x0, r.y0, r.x0, r.y0, unsigned(r.width()),
                   unsigned(r.height()), False);
    } else {
      XPutImage(w.display, w.window, w.gc, w.image, r.x0, r.y0, r.x0, r.y0, unsigned(r.width()),
                unsigned(r.height()));
    }
    tally.rects += 1, tally.pixels += double(r.area());
  }
}

// The changed pixels as runs along the rows, one colour each, as rectangles
// a pixel high: one request a colour.
void PutRuns(Shown& w, const Canvas& canvas, std::vector<std::uint32_t> offsets, Tally& tally) {
  std::sort(offsets.begin(), offsets.end());
  std::vector<std::uint32_t> colours;
  std::vector<std::vector<XRectangle>> groups;
  const auto width = std::uint32_t(canvas.width());
  for (std::size_t i = 0; i < offsets.size();) {
    const std::uint32_t at = offsets[i], colour = canvas.Row(0)[at];
    std::size_t end = i + 1;
    while (end < offsets.size() && offsets[end] == offsets[end - 1] + 1 &&
           offsets[end] / width == at / width && canvas.Row(0)[offsets[end]] == colour) {
      ++end;
    }
    const auto found = std::find(colours.begin(), colours.end(), colour);
    const std::size_t g = std::size_t(found - colours.begin());
    if (found == colours.end()) colours.push_back(colour), groups.emplace_back();
    groups[g].push_back(
        {short(at % width), short(at / width), static_cast<unsigned short>(end - i), 1});
    tally.rects += 1;
    i = end;
  }
  for (std::size_t i = 0; i < colours.size(); ++i) {
    XSetForeground(w.display, w.gc, colours[i]);
    XFillRectangles(w.display, w.window, w.gc, groups[i].data(), int(groups[i].size()));
  }
  tally.points += double(offsets.size()), tally.colours += double(colours.size());
}

void PutPoints(Shown& w, const Canvas& canvas, const std::vector<std::uint32_t>& offsets,
               Tally& tally) {
  std::vector<std::uint32_t> colours;
  std::vector<std::vector<XPoint>> groups;
  for (const std::uint32_t at : offsets) {
    const std::uint32_t colour = canvas.Row(0)[at];
    const auto found = std::find(colours.begin(), colours.end(), colour);
    const std::size_t i = std::size_t(found - colours.begin());
    if (found == colours.end()) colours.push_back(colour), groups.emplace_back();
    groups[i].push_back(
        {short(at % std::uint32_t(canvas.width())), short(at / std::uint32_t(canvas.width()))});
  }
  for (std::size_t i = 0; i < colours.size(); ++i) {
    XSetForeground(w.display, w.gc, colours[i]);
    XDrawPoints(w.display, w.window, w.gc, groups[i].data(), int(groups[i].size()),
                CoordModeOrigin);
  }
  tally.points += double(offsets.size()), tally.colours += double(colours.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: cvvd_x11_costs MODE DPI SECONDS\n");
    return 2;
  }
  const std::string mode = argv[1];
  const PixelMapping mapping(std::atof(argv[2]));
  const double seconds = std::atof(argv[3]);
  Canvas canvas(mapping);
  Shown w = Open(canvas.width(), canvas.height());
  cvvd::testing::Mechanism m(canvas);
  m.animation.set_deferred(true);
  canvas.ClearChanged();

  // The fixed sets.
  std::vector<PixelRect> fixed_rects;
  std::vector<XPoint> fixed_points;
  int n = 0, rw = 0, rh = 0, colours = 1;
  if (std::sscanf(mode.c_str(), "rects:%d:%d:%d", &n, &rw, &rh) == 3) {
    for (int i = 0; i < n; ++i) {
      const int x = (i * (rw + 1)) % std::max(1, canvas.width() - rw);
      const int y = (i * (rw + 1)) / std::max(1, canvas.width() - rw) * (rh + 1);
      fixed_rects.push_back({x, y % std::max(1, canvas.height() - rh), x + rw,
                             y % std::max(1, canvas.height() - rh) + rh});
    }
  } else if (std::sscanf(mode.c_str(), "points:%d:%d", &n, &colours) >= 1) {
    for (int i = 0; i < n; ++i) {
      fixed_points.push_back({short(i % canvas.width()), short((i * 7) % canvas.height())});
    }
  }

  Tally tally;
  std::vector<std::uint32_t> offsets;
  timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  const double frames = seconds * 60;
  const auto frame = [&] {
    if (!fixed_rects.empty()) {
      PutRects(w, fixed_rects, true, tally);
      XSync(w.display, False);
    } else if (!fixed_points.empty()) {
      const int each = int(fixed_points.size()) / colours;
      for (int c = 0; c < colours; ++c) {
        XSetForeground(w.display, w.gc, 0x102030u * unsigned(c));
        XDrawPoints(w.display, w.window, w.gc, fixed_points.data() + c * each, each,
                    CoordModeOrigin);
      }
      tally.points += double(each * colours), tally.colours += colours;
      XFlush(w.display);
    } else if (mode == "floor") {
      XDrawPoint(w.display, w.window, w.gc, 0, 0);
      tally.points += 1, tally.colours += 1;
      XFlush(w.display);
    } else if (mode == "points" || mode == "points-sorted") {
      canvas.ListChangedPixels(offsets);
      if (mode == "points-sorted") std::sort(offsets.begin(), offsets.end());
      PutPoints(w, canvas, offsets, tally);
      XFlush(w.display);
    } else if (mode == "runs") {
      canvas.ListChangedPixels(offsets);
      PutRuns(w, canvas, offsets, tally);
      XFlush(w.display);
    } else {
      const bool shared = mode == "shared-rects";
      for (const PixelRect& r : canvas.changed().Runs()) {
        for (int y = r.y0; y < r.y1; ++y) {
          std::memcpy(w.image->data + std::ptrdiff_t(y) * w.image->bytes_per_line + r.x0 * 4,
                      canvas.Row(y) + r.x0, std::size_t(r.width()) * 4);
        }
      }
      PutRects(w, canvas.changed().Rects(), shared, tally);
      if (shared) {
        XSync(w.display, False);
      } else {
        XFlush(w.display);
      }
    }
    canvas.ClearChanged();
    tally.frames += 1;
    SleepUntil(next);
  };
  int steps = 0;
  while (tally.frames < frames) {
    cvvd::RunRevolution(m.animation, [&] {
      if (tally.frames >= frames || ++steps % kStepsPerFrame != 0) return;
      m.animation.DrawInFull();
      frame();
    });
  }
  std::printf("frames %.0f points %.1f colours %.2f rects %.2f pixels %.0f\n", tally.frames,
              tally.points / tally.frames, tally.colours / tally.frames, tally.rects / tally.frames,
              tally.pixels / tally.frames);
  return 0;
}
