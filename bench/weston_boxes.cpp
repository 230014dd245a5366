// Preloaded into weston by weston_boxes.py: counts what weston's pixman
// renderer composites, every clip region it sets and every composite, and
// prints the sums a second to its log. Declares only the two pixman types it
// passes on, so that no pixman headers are needed to build it.
#include <dlfcn.h>
#include <time.h>

#include <cstdint>
#include <cstdio>

namespace {

struct Box {
  std::int32_t x1, y1, x2, y2;
};
struct Image;
struct Region;

long composites = 0, boxes = 0, pixels = 0;
double since = 0;

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int pixman_image_set_clip_region32(Image* image, Region* region) {
  using SetClip = int (*)(Image*, Region*);
  using Rectangles = Box* (*)(Region*, int*);
  static const SetClip next = Next<SetClip>("pixman_image_set_clip_region32");
  static const Rectangles rectangles = Next<Rectangles>("pixman_region32_rectangles");
  if (region != nullptr) {
    int n = 0;
    const Box* b = rectangles(region, &n);
    for (int i = 0; i < n; ++i) pixels += long(b[i].x2 - b[i].x1) * (b[i].y2 - b[i].y1);
    boxes += n;
  }
  return next(image, region);
}

extern "C" void pixman_image_composite32(int op, Image* src, Image* mask, Image* dest,
                                         std::int32_t src_x, std::int32_t src_y,
                                         std::int32_t mask_x, std::int32_t mask_y,
                                         std::int32_t dest_x, std::int32_t dest_y,
                                         std::int32_t width, std::int32_t height) {
  using Composite = void (*)(int, Image*, Image*, Image*, std::int32_t, std::int32_t, std::int32_t,
                             std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t);
  static const Composite next = Next<Composite>("pixman_image_composite32");
  const double now = Now();
  if (since == 0) since = now;
  if (now - since >= 1) {
    const double span = now - since;
    std::fprintf(stderr, "weston_boxes: %.1f composites %.1f boxes %.0f pixels a second\n",
                 double(composites) / span, double(boxes) / span, double(pixels) / span);
    composites = boxes = pixels = 0;
    since = now;
  }
  ++composites;
  next(op, src, mask, dest, src_x, src_y, mask_x, mask_y, dest_x, dest_y, width, height);
}
