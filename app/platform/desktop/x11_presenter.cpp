#include "desktop/x11_presenter.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#ifdef CVVD_HAVE_SHM_FD
#include <X11/Xlib-xcb.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "sdl/sdl_fault.h"

namespace cvvd {

namespace {

int shm_refused = 0;
XErrorHandler before_shm = nullptr;
// A local server that still cannot reach the segment answers BadAccess.
int OnShmError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadAccess) {
    shm_refused = 1;
    return 0;
  }
  return before_shm != nullptr ? before_shm(display, error) : 0;
}

// What showing a frame costs the X server, as measured under Xvfb
// (bench/x11_costs.py), in nanoseconds; the part every frame pays alike is
// left out. The pixels as points, one request a colour:
constexpr double kPerPoint = 3;
constexpr double kPerColour = 1000;
// The changed tiles' rectangles from shared memory, then the wait for the
// server to have read them before the canvas draws there again:
constexpr double kPerRect = 300;
constexpr double kPerSharedPixel = 0.3;
constexpr double kSharedWait = 10000;
// What crosses to the server, when it is not shared: a byte that may go
// over a network costs far more than the server's work on it.
constexpr double kPerByte = 10;

class X11Presenter final : public Presenter {
 public:
  X11Presenter(Display* display, ::Window window, const XWindowAttributes& attributes,
               const PixelRect& canvas)
      : display_(display), window_(window), canvas_(canvas) {
    AttachShared(attributes);
    if (image_ == nullptr) {
      image_ = XCreateImage(display_, attributes.visual, unsigned(attributes.depth), ZPixmap, 0,
                            nullptr, unsigned(canvas.width()), unsigned(canvas.height()), 32, 0);
      if (image_ == nullptr) return;
      local_.resize(std::size_t(image_->bytes_per_line) * unsigned(canvas.height()));
      image_->data = local_.data();
    }
    image_->byte_order = SDL_BYTEORDER == SDL_BIG_ENDIAN ? MSBFirst : LSBFirst;
    format_ = SDL_MasksToPixelFormatEnum(image_->bits_per_pixel, Uint32(image_->red_mask),
                                         Uint32(image_->green_mask), Uint32(image_->blue_mask), 0);
    XGCValues values{};
    values.graphics_exposures = False;
    gc_ = XCreateGC(display_, window_, GCGraphicsExposures, &values);
    // The X server paints the background where nothing is put: white.
    white_ = image_->red_mask | image_->green_mask | image_->blue_mask;
    XSetWindowBackground(display_, window_, white_);
  }
  ~X11Presenter() override {
    if (gc_ != nullptr) XFreeGC(display_, gc_);
    if (image_ != nullptr) {
      if (shared_) XShmDetach(display_, &segment_);
      image_->data = nullptr;  // not the X library's to free
      XDestroyImage(image_);
    }
    Unmap();
  }
  X11Presenter(const X11Presenter&) = delete;
  X11Presenter& operator=(const X11Presenter&) = delete;

  bool usable() const { return image_ != nullptr && gc_ != nullptr && format_ != 0; }

  // The shared image itself, where it has the canvas's layout: the canvas
  // draws in it and the server reads it from there.
  std::uint32_t* CanvasStorage() override {
    if (!shared_ || !CanvasLayout()) return nullptr;
    return reinterpret_cast<std::uint32_t*>(image_->data);
  }

  // A frame goes as the changed pixels, or as the rectangles of the
  // changed tiles put from the image, whichever costs less. The pixels
  // need no image, so the server never reads one while the canvas draws in
  // it, and the program goes on without waiting for the server: only an
  // image put from shared memory is waited for, before the canvas may draw
  // there again.
  void Present(Canvas& canvas, bool all) override {
    if (!all && canvas.changed().empty()) return;
    bool put = true;
    if (all) {
      // The whole picture: its ink on white, or all of it. Beyond the canvas
      // to the window's edges, white either way.
      canvas.ListInkedPixels(points_);
      if (PointsCost(canvas, true) <= RectsCost(1, double(canvas_.area()))) {
        XClearArea(display_, window_, 0, 0, 0, 0, False);  // a size of 0 reaches the edges
        PutPoints(canvas);
        put = false;
      } else {
        PutImage(canvas, std::vector<PixelRect>{canvas_});
        XClearArea(display_, window_, canvas_.x1, 0, 0, 0, False);
        XClearArea(display_, window_, 0, canvas_.y1, unsigned(canvas_.x1), 0, False);
      }
    } else if (canvas.ListChangedPixels(points_) &&
               PointsCheaper(canvas, PointsCost(canvas, canvas.changed_pixels().cleared()))) {
      if (canvas.changed_pixels().cleared()) {
        XSetForeground(display_, gc_, white_);
        XFillRectangle(display_, window_, gc_, 0, 0, unsigned(canvas_.width()),
                       unsigned(canvas_.height()));
      }
      PutPoints(canvas);
      put = false;
    } else {
      PutImage(canvas, canvas.changed().Rects());
    }
    canvas.ClearChanged();
    if (put && shared_) {
      const auto started = std::chrono::steady_clock::now();
      XSync(display_, False);
      wait_ = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - started)
                  .count();
    } else {
      XFlush(display_);
    }
  }

 private:
  bool CanvasLayout() const {
    return format_ == SDL_PIXELFORMAT_RGB888 && image_->bytes_per_line == canvas_.width() * 4;
  }

  void AttachShared(const XWindowAttributes& attributes) {
    if (!XShmQueryExtension(display_)) return;
    XImage* image =
        XShmCreateImage(display_, attributes.visual, unsigned(attributes.depth), ZPixmap, nullptr,
                        &segment_, unsigned(canvas_.width()), unsigned(canvas_.height()));
    if (image == nullptr) return;
    size_ = std::size_t(image->bytes_per_line) * unsigned(image->height);
    if (!AttachByDescriptor() && !AttachById(image, attributes.depth)) {
      XDestroyImage(image);
      return;
    }
    image->data = segment_.shmaddr;
    image_ = image;
    shared_ = true;
  }

  // The segment handed to the server as a file of the program's own, which
  // no other can stand for; only where the server offers it (MIT-SHM 1.2)
  // and the connection is a local socket, which carries descriptors.
  bool AttachByDescriptor() {
#ifdef CVVD_HAVE_SHM_FD
    int major = 0, minor = 0;
    Bool pixmaps = False;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (!XShmQueryVersion(display_, &major, &minor, &pixmaps) || major * 100 + minor < 102 ||
        getsockname(ConnectionNumber(display_), reinterpret_cast<sockaddr*>(&address), &length) !=
            0 ||
        address.ss_family != AF_UNIX) {
      return false;
    }
    const int fd = memfd_create("cvvd-picture", MFD_CLOEXEC);
    if (fd < 0) return false;
    void* mapped = MAP_FAILED;
    if (ftruncate(fd, off_t(size_)) == 0) {
      mapped = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    if (mapped == MAP_FAILED) {
      close(fd);
      return false;
    }
    xcb_connection_t* connection = XGetXCBConnection(display_);
    segment_.shmseg = xcb_generate_id(connection);
    // The descriptor goes with the request, and the connection closes it.
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_shm_attach_fd_checked(connection, segment_.shmseg, fd, 0));
    if (error != nullptr) {
      std::free(error);
      munmap(mapped, size_);
      return false;
    }
    segment_.shmid = -1;
    segment_.shmaddr = static_cast<char*>(mapped);
    segment_.readOnly = False;
    mapped_ = true;
    return true;
#else
    return false;
#endif
  }

  // The segment named by its number, which the server looks up among its
  // own: where it runs apart from the program's (another container, a
  // server elsewhere that answers for one here), that number may be
  // another's segment, or none. So the server must be seen to read what
  // the program wrote there before the segment is trusted.
  bool AttachById(XImage* image, int depth) {
    segment_.shmid = shmget(IPC_PRIVATE, size_, IPC_CREAT | 0600);
    if (segment_.shmid < 0) return false;
    void* address = shmat(segment_.shmid, nullptr, 0);
    shmctl(segment_.shmid, IPC_RMID, nullptr);                         // gone once both have let go
    if (reinterpret_cast<std::intptr_t>(address) == -1) return false;  // else (void*)-1
    segment_.shmaddr = static_cast<char*>(address);
    segment_.readOnly = False;
    shm_refused = 0;
    before_shm = XSetErrorHandler(OnShmError);
    XShmAttach(display_, &segment_);
    XSync(display_, False);
    XSetErrorHandler(before_shm);
    if (shm_refused != 0) {
      shmdt(segment_.shmaddr);
      return false;
    }
    image->data = segment_.shmaddr;
    if (!ServerReads(image, depth)) {
      XShmDetach(display_, &segment_);
      XSync(display_, False);
      shmdt(segment_.shmaddr);
      return false;
    }
    return true;
  }

  // Whether the server reads the image's segment as the program wrote it: a
  // few pixels of unforeseeable colours put from it to a pixmap and read
  // back. Only read from the server's side: were it another's segment,
  // nothing is written there.
  bool ServerReads(XImage* image, int depth) {
    constexpr int kPixels = 4;
    const unsigned long mask = image->red_mask | image->green_mask | image->blue_mask;
    std::random_device random;
    unsigned long written[kPixels];
    for (int x = 0; x < kPixels; ++x) {
      written[x] = ((std::uint64_t(random()) << 32) | random()) & mask;
      XPutPixel(image, x, 0, written[x]);
    }
    const Pixmap pixmap = XCreatePixmap(display_, window_, kPixels, 1, unsigned(depth));
    const GC gc = XCreateGC(display_, pixmap, 0, nullptr);
    XShmPutImage(display_, pixmap, gc, image, 0, 0, 0, 0, kPixels, 1, False);
    XImage* back = XGetImage(display_, pixmap, 0, 0, kPixels, 1, AllPlanes, ZPixmap);
    bool same = back != nullptr;
    for (int x = 0; same && x < kPixels; ++x) same = (XGetPixel(back, x, 0) & mask) == written[x];
    if (back != nullptr) XDestroyImage(back);
    XFreeGC(display_, gc);
    XFreePixmap(display_, pixmap);
    return same;
  }

  void Unmap() {
    if (!shared_) return;
#ifdef CVVD_HAVE_SHM_FD
    if (mapped_) {
      munmap(segment_.shmaddr, size_);
      return;
    }
#endif
    shmdt(segment_.shmaddr);
  }

  // What showing the listed pixels as points would cost (on white, with
  // white put first), and rectangles from the image.
  double PointsCost(const Canvas& canvas, bool on_white) {
    if (canvas.width() > 0x7FFF || canvas.height() > 0x7FFF)
      return HUGE_VAL;  // beyond a point's reach
    colours_.clear();
    const std::uint32_t* pixels = canvas.Row(0);
    std::uint32_t last = ChangedPixels::kNoPixel;
    for (const std::uint32_t at : points_) {
      if (pixels[at] == last) continue;
      last = pixels[at];
      if (std::find(colours_.begin(), colours_.end(), last) == colours_.end()) {
        colours_.push_back(last);
      }
    }
    const double colours = double(colours_.size()) + (on_white ? 1 : 0);
    const double points = double(points_.size());
    return points * kPerPoint + colours * kPerColour +
           (shared_ ? 0 : (points * 4 + colours * 28) * kPerByte);
  }
  // Whether points of that cost are cheaper than the changed tiles'
  // rectangles.
  bool PointsCheaper(Canvas& canvas, double points) {
    // No fewer pixels than the changed tiles hold (those on the canvas's
    // edges aside), in one rectangle at least: mostly enough to rule them
    // out, without finding them.
    const auto tile_pixels = double(ChangedTiles::kPresentTile * ChangedTiles::kPresentTile);
    if (RectsCost(1, double(canvas.changed().tiles().size()) * tile_pixels / 2) >= points) {
      return true;
    }
    double rects = 0, pixels = 0;
    for (const PixelRect& r : canvas.changed().Rects()) ++rects, pixels += double(r.area());
    return points <= RectsCost(rects, pixels);
  }
  double RectsCost(double rects, double pixels) const {
    if (shared_) return rects * kPerRect + pixels * kPerSharedPixel + kSharedWait + wait_;
    return (rects * 24 + pixels * (image_->bits_per_pixel / 8)) * kPerByte;
  }

  // The listed pixels, one request for each colour.
  void PutPoints(const Canvas& canvas) {
    const std::uint32_t* pixels = canvas.Row(0);
    const OffsetToPixel split(canvas.width());
    groups_.resize(colours_.size());
    for (auto& group : groups_) group.clear();
    std::size_t group = 0;
    for (const std::uint32_t at : points_) {
      if (pixels[at] != colours_[group]) {
        group =
            std::size_t(std::find(colours_.begin(), colours_.end(), pixels[at]) - colours_.begin());
      }
      const std::uint32_t y = split.Row(at);
      groups_[group].push_back({short(split.Column(at, y)), short(y)});
    }
    for (std::size_t i = 0; i < colours_.size(); ++i) {
      XSetForeground(display_, gc_, PixelValue(colours_[i]));
      XDrawPoints(display_, window_, gc_, groups_[i].data(), int(groups_[i].size()),
                  CoordModeOrigin);
    }
  }

  // A colour of the canvas (0x00RRGGBB) as the window's pixel.
  unsigned long PixelValue(std::uint32_t colour) const {
    if (format_ == SDL_PIXELFORMAT_RGB888) return colour;
    std::uint32_t converted = 0;
    if (SDL_ConvertPixels(1, 1, SDL_PIXELFORMAT_RGB888, &colour, 4, format_, &converted, 4) != 0) {
      FailFromSdl("showing the picture");
    }
    switch (SDL_BYTESPERPIXEL(format_)) {
      case 2: {
        std::uint16_t two;
        std::memcpy(&two, &converted, 2);
        return two;
      }
      case 3: {
        std::uint32_t three = 0;
        std::memcpy(&three, &converted, 3);
        return three;
      }
      default:
        return converted;
    }
  }

  // Rectangles of the canvas through the image: from shared memory, where
  // the canvas may be drawn in it already, or copied into the request.
  void PutImage(const Canvas& canvas, const std::vector<PixelRect>& rects) {
    const bool drawn_in_image = canvas.Row(0) == CanvasStorage();
    // A canvas of the image's layout is put straight from its own memory,
    // which the X library copies as it makes the request.
    const bool from_canvas = !shared_ && CanvasLayout();
    if (from_canvas) image_->data = const_cast<char*>(reinterpret_cast<const char*>(canvas.Row(0)));
    for (const PixelRect& r : rects) {
      if (r.empty()) continue;
      if (!drawn_in_image && !from_canvas) Copy(canvas, r);
      if (shared_) {
        XShmPutImage(display_, window_, gc_, image_, r.x0, r.y0, r.x0, r.y0, unsigned(r.width()),
                     unsigned(r.height()), False);
      } else {
        XPutImage(display_, window_, gc_, image_, r.x0, r.y0, r.x0, r.y0, unsigned(r.width()),
                  unsigned(r.height()));
      }
    }
    if (from_canvas) image_->data = local_.data();
  }

  // The canvas's pixels of a rectangle into the image, in the window's format.
  void Copy(const Canvas& canvas, const PixelRect& r) {
    const int bpp = image_->bits_per_pixel / 8;
    char* to =
        image_->data + std::ptrdiff_t(r.y0) * image_->bytes_per_line + std::ptrdiff_t(r.x0) * bpp;
    const std::uint32_t* from = canvas.Row(r.y0) + r.x0;
    if (format_ == SDL_PIXELFORMAT_RGB888) {
      const std::size_t row = std::size_t(r.width()) * 4;
      for (int y = r.y0; y < r.y1; ++y, to += image_->bytes_per_line, from += canvas.width()) {
        std::memcpy(to, from, row);
      }
      return;
    }
    if (SDL_ConvertPixels(r.width(), r.height(), SDL_PIXELFORMAT_RGB888, from, canvas.width() * 4,
                          format_, to, image_->bytes_per_line) != 0) {
      FailFromSdl("showing the picture");
    }
  }

  Display* display_;
  ::Window window_;
  PixelRect canvas_;
  XShmSegmentInfo segment_{};
  std::size_t size_ = 0;  // of the segment
  bool shared_ = false;
  bool mapped_ = false;  // the segment is a file the program mapped
  double wait_ = 0;      // the last wait for the server, in nanoseconds
  XImage* image_ = nullptr;
  std::vector<char> local_;  // the image's pixels when they are not shared
  Uint32 format_ = 0;
  unsigned long white_ = 0;
  GC gc_ = nullptr;
  std::vector<std::uint32_t> points_;  // the changed pixels, by offset
  std::vector<std::uint32_t> colours_;
  std::vector<std::vector<XPoint>> groups_;  // the points of each colour
};

}  // namespace

std::unique_ptr<Presenter> MakeX11Presenter(SDL_Window* window, const PixelRect& canvas) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  XWindowAttributes attributes;
  // SDL's visual has direct colour, and a colour map that is the identity
  // where the class is DirectColor: pixels are the masks' values either way.
  if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0 ||
      (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor)) {
    return nullptr;
  }
  auto presenter = std::make_unique<X11Presenter>(info.info.x11.display, info.info.x11.window,
                                                  attributes, canvas);
  if (!presenter->usable()) return nullptr;
  return presenter;
}

}  // namespace cvvd
