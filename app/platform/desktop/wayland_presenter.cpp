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

#include "canvas/changed_pixels.h"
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

// What changed in a band of the picture since a buffer of it last showed
// it: pixels by their offsets in the canvas, or the changed tiles' runs, or
// everything.
struct Stale {
  std::vector<std::uint32_t> pixels;
  std::vector<PixelRect> runs;
  bool all = true;
  void Add(const std::vector<std::uint32_t>& p, const std::vector<PixelRect>& r) {
    if (all) return;
    pixels.insert(pixels.end(), p.begin(), p.end());
    runs.insert(runs.end(), r.begin(), r.end());
    all = pixels.size() + runs.size() > kLimit;
  }
  void Clear() {
    pixels.clear();
    runs.clear();
    all = false;
  }
  static constexpr std::size_t kLimit = 1 << 16;
};

// A band of the picture across the window, on a surface of its own: the
// compositor composites the box around each surface's damage, so the
// linkage near the top and the trace near the bottom, each on its own, make
// two small boxes where one surface would make one that spans both.
struct Band {
  wl_surface* surface = nullptr;
  wl_subsurface* subsurface = nullptr;
  int y0 = 0, y1 = 0;  // its rows of the canvas
  std::array<std::unique_ptr<ShmBuffer>, 2> buffers;
  std::array<Stale, 2> stale;
  PixelRect changed;  // what changed in it this frame, in the canvas's pixels
  // This frame's changes in it: its changed pixels, or else its part of the
  // changed tiles' runs (none where everything changed).
  std::vector<std::uint32_t> pixels;
  std::vector<PixelRect> runs;
  void Grow(const PixelRect& r) { changed = changed.empty() ? r : Union(changed, r); }
  ShmBuffer* FreeBuffer(std::size_t* which = nullptr) {
    for (std::size_t i = 0; i < buffers.size(); ++i) {
      if (buffers[i] && !buffers[i]->busy) {
        if (which != nullptr) *which = i;
        return buffers[i].get();
      }
    }
    return nullptr;
  }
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
        globals_(display),
        bands_(std::size_t((canvas.height() + kBandRows - 1) / kBandRows)) {
    if (!globals_.complete()) return;
    for (Band& band : bands_) {
      band.surface = wl_compositor_create_surface(globals_.compositor);
      band.subsurface =
          wl_subcompositor_get_subsurface(globals_.subcompositor, band.surface, parent_);
      // Its commits show at once, and input passes through it to the window.
      wl_subsurface_set_desync(band.subsurface);
      wl_region* none = wl_compositor_create_region(globals_.compositor);
      wl_surface_set_input_region(band.surface, none);
      wl_region_destroy(none);
      wl_surface_set_buffer_scale(band.surface, scale_);
    }
    wake_ = SDL_RegisterEvents(1);
  }
  ~WaylandPresenter() override {
    if (frame_ != nullptr) wl_callback_destroy(frame_);
    for (Band& band : bands_) {
      band.buffers = {};
      if (band.subsurface != nullptr) wl_subsurface_destroy(band.subsurface);
      if (band.surface != nullptr) wl_surface_destroy(band.surface);
    }
    background_.reset();
    wl_display_flush(display_);
  }
  WaylandPresenter(const WaylandPresenter&) = delete;
  WaylandPresenter& operator=(const WaylandPresenter&) = delete;

  bool usable() const { return bands_.back().subsurface != nullptr && wake_ != Uint32(-1); }

  void Present(Canvas& canvas, bool all) override {
    all_pending_ |= all;
    if (all_pending_) Resize();
    if (!all_pending_ && canvas.changed().empty()) return;
    // The compositor has not yet shown the last frame, or reads both
    // buffers of a band that changed: the changes wait (the canvas keeps
    // them) for the next present, which the compositor's word brings on.
    if (frame_ != nullptr || !Changed(canvas)) {
      waiting_ = true;
      return;
    }
    if (all_pending_) ShowBackground();
    wl_surface* first = nullptr;
    for (Band& band : bands_) {
      if (band.changed.empty()) continue;
      std::size_t which = 0;
      ShmBuffer* buffer = band.FreeBuffer(&which);
      Stale& stale = band.stale[which];
      if (stale.all) {
        Copy(canvas, band, *buffer, canvas.bounds());
      } else {
        for (const std::uint32_t at : stale.pixels) CopyPixel(canvas, band, *buffer, at);
        for (const PixelRect& r : stale.runs) Copy(canvas, band, *buffer, r);
        for (const std::uint32_t at : band.pixels) CopyPixel(canvas, band, *buffer, at);
        for (const PixelRect& r : band.runs) Copy(canvas, band, *buffer, r);
      }
      stale.Clear();
      band.stale[1 - which].Add(band.pixels, band.runs);
      wl_surface_attach(band.surface, buffer->buffer(), 0, 0);
      const PixelRect d = band.changed;
      wl_surface_damage_buffer(band.surface, d.x0, d.y0 - band.y0, d.width(), d.height());
      if (first == nullptr) {
        // One band's frame paces them all.
        static const wl_callback_listener listener{FrameDone};
        frame_ = wl_surface_frame(band.surface);
        wl_callback_add_listener(frame_, &listener, this);
        first = band.surface;
      }
      wl_surface_commit(band.surface);
      buffer->busy = true;
    }
    wl_display_flush(display_);
    canvas.ClearChanged();
    all_pending_ = false;
  }

 private:
  // Bands of at most this many rows of the canvas. Each surface costs the
  // compositor more than its box saves when there are many (16 tried), but
  // three to the canvas's height at scale 1 and six at scale 2 cost weston
  // a third less than one surface (bench/measure.py, docs/performance.md).
  static constexpr int kBandRows = 240;

  // What changed in each band, and how it is listed: this frame's pixels,
  // or else its changed tiles' runs, or else everything. False when a band
  // that changed has no buffer the compositor has let go.
  bool Changed(Canvas& canvas) {
    for (Band& band : bands_) {
      if (!band.buffers[0]) return false;  // the window has no size yet
      band.changed = {};
      band.pixels.clear();
      band.runs.clear();
    }
    const bool everything = all_pending_ || canvas.changed_pixels().cleared();
    if (everything) {
      for (Band& band : bands_) {
        band.changed = {0, band.y0, band.buffers[0]->width(), band.y1};
        for (Stale& s : band.stale) s.all = true;
      }
    } else if (canvas.ListChangedPixels(pixels_)) {
      // Each pixel to the band of its row; rows below the last band are
      // beyond the window.
      for (const std::uint32_t at : pixels_) {
        const auto y = int(split_.Row(at)), x = int(split_.Column(at, std::uint32_t(y)));
        for (Band& band : bands_) {
          if (y < band.y0 || y >= band.y1) continue;
          band.pixels.push_back(at);
          band.Grow({x, y, x + 1, y + 1});
          break;
        }
      }
    } else {
      for (const PixelRect& r : canvas.changed().Runs()) {
        for (Band& band : bands_) {
          const PixelRect in = Intersect(r, {r.x0, band.y0, r.x1, band.y1});
          if (in.empty()) continue;
          band.runs.push_back(in);
          band.Grow(in);
        }
      }
    }
    for (Band& band : bands_) {
      band.changed = Intersect(band.changed, {0, band.y0, band.buffers[0]->width(), band.y1});
      if (!band.changed.empty() && band.FreeBuffer() == nullptr) return false;
    }
    return true;
  }

  static void FrameDone(void* data, wl_callback* callback, std::uint32_t) {
    auto* self = static_cast<WaylandPresenter*>(data);
    wl_callback_destroy(callback);
    self->frame_ = nullptr;
    self->WakeIfWaiting();
  }
  static void BufferReleased(void* data) { static_cast<WaylandPresenter*>(data)->WakeIfWaiting(); }

  // A present that had to wait is made at the next frame; while the program
  // is held, only an event would bring that, so one is sent. (A band's
  // buffer let go may be one the present did not need: a wake for nothing.)
  void WakeIfWaiting() {
    if (!waiting_ || frame_ != nullptr) return;
    waiting_ = false;
    SDL_Event event{};
    event.type = wake_;
    SDL_PushEvent(&event);
  }

  // Buffers of the window's size in pixels, as far as the canvas reaches
  // (nothing of the picture shows beyond the window's edges), cut into
  // bands of whole window units.
  void Resize() {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const int pw = std::min(canvas_.width(), w * scale_) / scale_ * scale_;
    const int ph = std::min(canvas_.height(), h * scale_) / scale_ * scale_;
    if (pw <= 0 || ph <= 0) return;
    window_w_ = w, window_h_ = h;
    picture_w_ = pw, picture_h_ = ph;
    const std::size_t units = std::size_t(ph / scale_), bands = bands_.size();
    for (std::size_t i = 0; i < bands; ++i) {
      Band& band = bands_[i];
      const int y0 = int(units * i / bands) * scale_;
      const int y1 = int(units * (i + 1) / bands) * scale_;
      const int bh = std::max(y1 - y0, scale_);  // a band of none still has a buffer
      if (y0 != band.y0 || !band.buffers[0]) {
        // Taken up with the window's surface's next commit (ShowBackground).
        wl_subsurface_set_position(band.subsurface, 0, y0 / scale_);
      }
      band.y0 = y0, band.y1 = y1;
      for (auto& b : band.buffers) {
        if (b && b->width() == pw && b->height() == bh) continue;
        if (b && b->busy) {
          // Still read by the compositor: a new one beside it, the old one left to it.
          retired_.push_back(std::move(b));
        }
        b = std::make_unique<ShmBuffer>(globals_.shm, pw, bh, BufferReleased, this);
        if (!b->usable()) b->Fail("making the picture's buffer");
      }
      // Nothing of what lies below shows through it: the compositor need
      // not draw that where the picture changes. A region is in the
      // window's units.
      wl_region* opaque = wl_compositor_create_region(globals_.compositor);
      wl_region_add(opaque, 0, 0, pw / scale_, bh / scale_);
      wl_surface_set_opaque_region(band.surface, opaque);
      wl_region_destroy(opaque);
    }
    std::erase_if(retired_, [](const auto& b) { return !b->busy; });
  }

  // The window's own surface, of its size: white where the window is
  // larger than the picture. Under the bands, which are opaque, it is never
  // seen, and its memory is never touched (a file's pages are only made
  // when written): at scale 2, 10 MB not spent. Committing it also takes up
  // whatever SDL acknowledged from the compositor since, and the bands'
  // places.
  void ShowBackground() {
    const int w = window_w_ * scale_, h = window_h_ * scale_;
    if (w <= 0 || h <= 0) return;
    if (!background_ || background_->width() != w || background_->height() != h ||
        background_under_ != PixelRect{0, 0, picture_w_, picture_h_}) {
      if (background_ && background_->busy) retired_.push_back(std::move(background_));
      background_ = std::make_unique<ShmBuffer>(globals_.shm, w, h, nullptr, nullptr);
      if (!background_->usable()) background_->Fail("making the window's buffer");
      background_under_ = {0, 0, picture_w_, picture_h_};
      for (int y = 0; y < h; ++y) {
        const int from = y < picture_h_ ? picture_w_ : 0;
        std::fill_n(background_->Row(y) + from, std::max(w - from, 0), 0x00FFFFFFu);
      }
      wl_surface_attach(parent_, background_->buffer(), 0, 0);
      wl_surface_damage_buffer(parent_, 0, 0, w, h);
    }
    wl_surface_commit(parent_);
  }

  // The canvas's pixels of a rectangle, as far as they fall in the band.
  static void Copy(const Canvas& canvas, const Band& band, ShmBuffer& buffer,
                   const PixelRect& rect) {
    const PixelRect r = Intersect(Intersect(rect, canvas.bounds()),
                                  {0, band.y0, buffer.width(), band.y0 + buffer.height()});
    if (r.empty()) return;
    const std::size_t row = std::size_t(r.width()) * 4;
    for (int y = r.y0; y < r.y1; ++y) {
      std::memcpy(buffer.Row(y - band.y0) + r.x0, canvas.Row(y) + r.x0, row);
    }
  }
  void CopyPixel(const Canvas& canvas, const Band& band, ShmBuffer& buffer, std::uint32_t at) {
    const std::uint32_t y = split_.Row(at);
    const auto x = int(split_.Column(at, y));
    const int by = int(y) - band.y0;
    if (by < 0 || by >= buffer.height() || x >= buffer.width()) return;
    buffer.Row(by)[x] = canvas.Row(0)[at];
  }

  SDL_Window* window_;
  wl_display* display_;
  wl_surface* parent_;
  int scale_;
  PixelRect canvas_;
  OffsetToPixel split_{canvas_.width()};
  Globals globals_;
  std::vector<Band> bands_;
  std::unique_ptr<ShmBuffer> background_;
  std::vector<std::unique_ptr<ShmBuffer>> retired_;
  std::vector<std::uint32_t> pixels_;  // this frame's changed pixels, when listed
  wl_callback* frame_ = nullptr;
  Uint32 wake_ = Uint32(-1);
  int window_w_ = 0, window_h_ = 0;
  int picture_w_ = 0, picture_h_ = 0;  // what the bands cover
  PixelRect background_under_;         // what the background leaves unwritten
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
