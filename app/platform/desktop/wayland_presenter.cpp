#include "desktop/wayland_presenter.h"

#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sim/fault.h"

namespace cvvd {

#ifdef SDL_VIDEO_DRIVER_WAYLAND  // SDL built with its Wayland driver

namespace {

// The compositor's globals the presenter binds for itself.
struct Globals {
  wl_compositor* compositor = nullptr;
  wl_subcompositor* subcompositor = nullptr;
  wl_shm* shm = nullptr;

  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
    auto* g = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4) {
      g->compositor = static_cast<wl_compositor*>(
          wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0) {
      g->subcompositor = static_cast<wl_subcompositor*>(
          wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
      g->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    }
  }
  static void GlobalRemove(void*, wl_registry*, std::uint32_t) {}

  // Bound with a round trip of their own, on a queue of their own, then
  // handed to the display's own queue, which SDL's event pump dispatches:
  // the buffers' releases and the frame callbacks come there.
  explicit Globals(wl_display* display) {
    static const wl_registry_listener listener{Global, GlobalRemove};
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    wl_registry_add_listener(registry, &listener, this);
    wl_display_roundtrip_queue(display, queue);
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapper);
    for (void* global : {static_cast<void*>(compositor), static_cast<void*>(subcompositor),
                         static_cast<void*>(shm)}) {
      if (global != nullptr) wl_proxy_set_queue(static_cast<wl_proxy*>(global), nullptr);
    }
    wl_event_queue_destroy(queue);
  }
  ~Globals() {
    if (shm != nullptr) wl_shm_destroy(shm);
    if (subcompositor != nullptr) wl_subcompositor_destroy(subcompositor);
    if (compositor != nullptr) wl_compositor_destroy(compositor);
  }
  Globals(const Globals&) = delete;
  Globals& operator=(const Globals&) = delete;
  bool complete() const {
    return compositor != nullptr && subcompositor != nullptr && shm != nullptr;
  }
};

std::string SystemError(const char* call) {
  return std::string(call) + " failed (" + std::strerror(errno) + ")";
}

// A shared-memory buffer of 0x00RRGGBB pixels, the canvas's own layout.
class ShmBuffer {
 public:
  // released(owner) is called when the compositor lets go of it.
  ShmBuffer(wl_shm* shm, int width, int height, void (*released)(void*), void* owner)
      : width_(width), height_(height), released_(released), owner_(owner) {
    const std::size_t size = std::size_t(width) * std::size_t(height) * 4;
    const int fd = memfd_create("cvvd-picture", MFD_CLOEXEC);
    if (fd < 0) {
      failure_ = SystemError("memfd_create");
      return;
    }
    if (ftruncate(fd, off_t(size)) != 0) {
      failure_ = SystemError("ftruncate");
    } else if (void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
               pixels == MAP_FAILED) {
      failure_ = SystemError("mmap");
    } else {
      pixels_ = static_cast<std::uint32_t*>(pixels);
      size_ = size;
      wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int(size));
      buffer_ =
          wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
      wl_shm_pool_destroy(pool);
      static const wl_buffer_listener listener{Released};
      wl_buffer_add_listener(buffer_, &listener, this);
    }
    close(fd);
  }
  ~ShmBuffer() {
    if (buffer_ != nullptr) wl_buffer_destroy(buffer_);
    if (pixels_ != nullptr) munmap(pixels_, size_);
  }
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  bool usable() const { return buffer_ != nullptr; }
  // Ends the program for a buffer that could not be made: what failed, and
  // the system's reason.
  [[noreturn]] void Fail(const char* what) const {
    throw Fault(Fault::Kind::kDrawing, std::string(what) + ": " + failure_);
  }
  wl_buffer* buffer() const { return buffer_; }
  int width() const { return width_; }
  int height() const { return height_; }
  PixelRect bounds() const { return {0, 0, width_, height_}; }
  std::uint32_t* Row(int y) { return pixels_ + std::size_t(y) * std::size_t(width_); }
  // Whether the compositor still reads it.
  bool busy = false;
  // The parts of the picture that changed since this buffer last showed it.
  std::vector<PixelRect> stale;
  bool all_stale = true;

 private:
  static void Released(void* data, wl_buffer*) {
    auto* self = static_cast<ShmBuffer*>(data);
    self->busy = false;
    if (self->released_ != nullptr) self->released_(self->owner_);
  }

  int width_, height_;
  void (*released_)(void*);
  void* owner_;
  std::uint32_t* pixels_ = nullptr;
  std::size_t size_ = 0;
  wl_buffer* buffer_ = nullptr;
  std::string failure_;  // what failed, where it did
};

class WaylandPresenter final : public Presenter {
 public:
  WaylandPresenter(SDL_Window* window, wl_display* display, wl_surface* surface, int scale,
                   const PixelRect& canvas)
      : window_(window),
        display_(display),
        parent_(surface),
        scale_(scale),
        canvas_(canvas),
        globals_(display) {
    if (!globals_.complete()) return;
    picture_ = wl_compositor_create_surface(globals_.compositor);
    subsurface_ = wl_subcompositor_get_subsurface(globals_.subcompositor, picture_, parent_);
    // Its commits show at once, and input passes through it to the window.
    wl_subsurface_set_desync(subsurface_);
    wl_subsurface_set_position(subsurface_, 0, 0);
    wl_region* none = wl_compositor_create_region(globals_.compositor);
    wl_surface_set_input_region(picture_, none);
    wl_region_destroy(none);
    wl_surface_set_buffer_scale(picture_, scale_);
    // Nothing of what lies below shows through it: the compositor need not
    // draw that where the picture changes. A region is in the window's units.
    wl_region* all = wl_compositor_create_region(globals_.compositor);
    wl_region_add(all, 0, 0, (canvas_.width() + scale_ - 1) / scale_,
                  (canvas_.height() + scale_ - 1) / scale_);
    wl_surface_set_opaque_region(picture_, all);
    wl_region_destroy(all);
    wake_ = SDL_RegisterEvents(1);
  }
  ~WaylandPresenter() override {
    if (frame_ != nullptr) wl_callback_destroy(frame_);
    buffers_ = {};
    background_.reset();
    if (subsurface_ != nullptr) wl_subsurface_destroy(subsurface_);
    if (picture_ != nullptr) wl_surface_destroy(picture_);
    wl_display_flush(display_);
  }
  WaylandPresenter(const WaylandPresenter&) = delete;
  WaylandPresenter& operator=(const WaylandPresenter&) = delete;

  bool usable() const { return subsurface_ != nullptr && wake_ != Uint32(-1); }

  void Present(Canvas& canvas, bool all) override {
    all_pending_ |= all;
    if (all_pending_) Resize();
    if (!all_pending_ && canvas.changed().empty()) return;
    // The compositor has not yet shown the last frame, or reads both
    // buffers: the changes wait (the canvas keeps them) for the next
    // present, which the compositor's word brings on.
    ShmBuffer* buffer = FreeBuffer();
    if (frame_ != nullptr || buffer == nullptr) {
      waiting_ = true;
      return;
    }
    if (all_pending_) {
      ShowBackground();
      for (auto& b : buffers_) b->all_stale = true;
    }
    const std::vector<PixelRect>& runs = canvas.changed().Runs();
    if (buffer->all_stale || buffer->stale.size() > kStaleLimit) {
      Copy(canvas, *buffer, canvas.bounds());
    } else {
      for (const PixelRect& r : buffer->stale) Copy(canvas, *buffer, r);
      for (const PixelRect& r : runs) Copy(canvas, *buffer, r);
    }
    buffer->stale.clear();
    buffer->all_stale = false;
    for (auto& other : buffers_) {
      if (other.get() != buffer) other->stale.insert(other->stale.end(), runs.begin(), runs.end());
    }
    wl_surface_attach(picture_, buffer->buffer(), 0, 0);
    if (all_pending_) {
      wl_surface_damage_buffer(picture_, 0, 0, buffer->width(), buffer->height());
    } else {
      for (const PixelRect& r : canvas.changed().Rects()) {
        const PixelRect d = Intersect(r, buffer->bounds());
        if (!d.empty()) wl_surface_damage_buffer(picture_, d.x0, d.y0, d.width(), d.height());
      }
    }
    static const wl_callback_listener listener{FrameDone};
    frame_ = wl_surface_frame(picture_);
    wl_callback_add_listener(frame_, &listener, this);
    wl_surface_commit(picture_);
    buffer->busy = true;
    wl_display_flush(display_);
    canvas.ClearChanged();
    all_pending_ = false;
  }

 private:
  static constexpr std::size_t kStaleLimit = 4096;

  static void FrameDone(void* data, wl_callback* callback, std::uint32_t) {
    auto* self = static_cast<WaylandPresenter*>(data);
    wl_callback_destroy(callback);
    self->frame_ = nullptr;
    self->WakeIfWaiting();
  }
  static void BufferReleased(void* data) { static_cast<WaylandPresenter*>(data)->WakeIfWaiting(); }

  // A present that had to wait is made at the next frame; while the program
  // is held, only an event would bring that, so one is sent.
  void WakeIfWaiting() {
    if (!waiting_ || frame_ != nullptr || FreeBuffer() == nullptr) return;
    waiting_ = false;
    SDL_Event event{};
    event.type = wake_;
    SDL_PushEvent(&event);
  }

  ShmBuffer* FreeBuffer() {
    for (auto& b : buffers_) {
      if (b && !b->busy) return b.get();
    }
    return nullptr;
  }

  // Buffers of the window's size in pixels, as far as the canvas reaches:
  // nothing of the picture shows beyond the window's edges.
  void Resize() {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const int pw = std::min(canvas_.width(), w * scale_) / scale_ * scale_;
    const int ph = std::min(canvas_.height(), h * scale_) / scale_ * scale_;
    if (pw <= 0 || ph <= 0) return;
    window_w_ = w, window_h_ = h;
    for (auto& b : buffers_) {
      if (b && b->width() == pw && b->height() == ph) continue;
      if (b && b->busy) {
        // Still read by the compositor: a new one beside it, the old one left to it.
        retired_.push_back(std::move(b));
      }
      b = std::make_unique<ShmBuffer>(globals_.shm, pw, ph, BufferReleased, this);
      if (!b->usable()) b->Fail("making the picture's buffer");
    }
    std::erase_if(retired_, [](const auto& b) { return !b->busy; });
  }

  // The window's own surface: white, of its size. Committing it also takes
  // up whatever SDL acknowledged from the compositor since.
  void ShowBackground() {
    const int w = window_w_ * scale_, h = window_h_ * scale_;
    if (w <= 0 || h <= 0) return;
    if (!background_ || background_->width() != w || background_->height() != h) {
      if (background_ && background_->busy) retired_.push_back(std::move(background_));
      background_ = std::make_unique<ShmBuffer>(globals_.shm, w, h, nullptr, nullptr);
      if (!background_->usable()) background_->Fail("making the window's buffer");
      for (int y = 0; y < h; ++y) std::fill_n(background_->Row(y), w, 0x00FFFFFFu);
      wl_surface_attach(parent_, background_->buffer(), 0, 0);
      wl_surface_damage_buffer(parent_, 0, 0, w, h);
    }
    wl_surface_commit(parent_);
  }

  static void Copy(const Canvas& canvas, ShmBuffer& buffer, const PixelRect& rect) {
    const PixelRect r = Intersect(Intersect(rect, canvas.bounds()), buffer.bounds());
    if (r.empty()) return;
    const std::size_t row = std::size_t(r.width()) * 4;
    for (int y = r.y0; y < r.y1; ++y) std::memcpy(buffer.Row(y) + r.x0, canvas.Row(y) + r.x0, row);
  }

  SDL_Window* window_;
  wl_display* display_;
  wl_surface* parent_;
  int scale_;
  PixelRect canvas_;
  Globals globals_;
  wl_surface* picture_ = nullptr;
  wl_subsurface* subsurface_ = nullptr;
  std::array<std::unique_ptr<ShmBuffer>, 2> buffers_;
  std::unique_ptr<ShmBuffer> background_;
  std::vector<std::unique_ptr<ShmBuffer>> retired_;
  wl_callback* frame_ = nullptr;
  Uint32 wake_ = Uint32(-1);
  int window_w_ = 0, window_h_ = 0;
  bool all_pending_ = true;
  bool waiting_ = false;
};

}  // namespace

std::unique_ptr<Presenter> MakeWaylandPresenter(SDL_Window* window, int scale,
                                                const PixelRect& canvas) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) {
    return nullptr;
  }
  auto presenter = std::make_unique<WaylandPresenter>(window, info.info.wl.display,
                                                      info.info.wl.surface, scale, canvas);
  if (!presenter->usable()) return nullptr;
  return presenter;
}

#else

std::unique_ptr<Presenter> MakeWaylandPresenter(SDL_Window*, int, const PixelRect&) {
  return nullptr;
}

#endif

}  // namespace cvvd
