#include "desktop/x11_presenter.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstring>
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
    XSetWindowBackground(display_, window_,
                         image_->red_mask | image_->green_mask | image_->blue_mask);
  }
  ~X11Presenter() override {
    if (gc_ != nullptr) XFreeGC(display_, gc_);
    if (image_ != nullptr) {
      if (shared_) XShmDetach(display_, &segment_);
      image_->data = nullptr;  // not the X library's to free
      XDestroyImage(image_);
      if (shared_) shmdt(segment_.shmaddr);
    }
  }
  X11Presenter(const X11Presenter&) = delete;
  X11Presenter& operator=(const X11Presenter&) = delete;

  bool usable() const { return image_ != nullptr && gc_ != nullptr && format_ != 0; }

  // The shared image itself, where it has the canvas's layout: the canvas
  // draws in it and the server reads it from there.
  std::uint32_t* CanvasStorage() override {
    if (!shared_ || format_ != SDL_PIXELFORMAT_RGB888 ||
        image_->bytes_per_line != canvas_.width() * 4) {
      return nullptr;
    }
    return reinterpret_cast<std::uint32_t*>(image_->data);
  }

  void Present(Canvas& canvas, bool all) override {
    if (!all && canvas.changed().empty()) return;
    // A canvas drawn in the image needs no copy: the server reads what the
    // steps drew once it gets the request, and the wait for it below comes
    // before they draw again.
    const bool drawn_in_image = canvas.Row(0) == CanvasStorage();
    if (all) {
      if (!drawn_in_image) Copy(canvas, canvas_);
      Put(canvas_);
      // Beyond the canvas, to the window's edges (a size of 0 reaches them).
      XClearArea(display_, window_, canvas_.x1, 0, 0, 0, False);
      XClearArea(display_, window_, 0, canvas_.y1, unsigned(canvas_.x1), 0, False);
    } else {
      if (!drawn_in_image) {
        for (const PixelRect& run : canvas.changed().Runs()) Copy(canvas, run);
      }
      for (const PixelRect& r : canvas.changed().Rects()) Put(r);
    }
    canvas.ClearChanged();
    // The server reads the shared image when it gets to the request: the
    // canvas (or the next copy) may write to it only after that.
    if (shared_) {
      XSync(display_, False);
    } else {
      XFlush(display_);
    }
  }

 private:
  void AttachShared(const XWindowAttributes& attributes) {
    if (!XShmQueryExtension(display_)) return;
    XImage* image =
        XShmCreateImage(display_, attributes.visual, unsigned(attributes.depth), ZPixmap, nullptr,
                        &segment_, unsigned(canvas_.width()), unsigned(canvas_.height()));
    if (image == nullptr) return;
    segment_.shmid =
        shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * unsigned(image->height),
               IPC_CREAT | 0600);
    if (segment_.shmid < 0) return XDestroyImage(image), void();
    void* address = shmat(segment_.shmid, nullptr, 0);
    const bool mapped = reinterpret_cast<std::intptr_t>(address) != -1;  // else (void*)-1
    segment_.shmaddr = static_cast<char*>(address);
    segment_.readOnly = False;
    bool attached = false;
    if (mapped) {
      shm_refused = 0;
      before_shm = XSetErrorHandler(OnShmError);
      XShmAttach(display_, &segment_);
      XSync(display_, False);
      XSetErrorHandler(before_shm);
      attached = shm_refused == 0;
      if (!attached) shmdt(segment_.shmaddr);
    }
    shmctl(segment_.shmid, IPC_RMID, nullptr);  // gone once both have let go
    if (!attached) return XDestroyImage(image), void();
    image->data = segment_.shmaddr;
    image_ = image;
    shared_ = true;
  }

  // The canvas's pixels of a rectangle into the image, in the window's format.
  void Copy(const Canvas& canvas, const PixelRect& r) {
    if (r.empty()) return;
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

  void Put(const PixelRect& r) {
    if (r.empty()) return;
    if (shared_) {
      XShmPutImage(display_, window_, gc_, image_, r.x0, r.y0, r.x0, r.y0, unsigned(r.width()),
                   unsigned(r.height()), False);
    } else {
      XPutImage(display_, window_, gc_, image_, r.x0, r.y0, r.x0, r.y0, unsigned(r.width()),
                unsigned(r.height()));
    }
  }

  Display* display_;
  ::Window window_;
  PixelRect canvas_;
  XShmSegmentInfo segment_{};
  bool shared_ = false;
  XImage* image_ = nullptr;
  std::vector<char> local_;  // the image's pixels when they are not shared
  Uint32 format_ = 0;
  GC gc_ = nullptr;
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
