// What the program hands SDL as its Vulkan loader on Wayland, a library of
// its own loaded from beside it (desktop_seams.cpp).
//
// SDL 2's Wayland driver loads OpenGL for every window that is not made for
// Vulkan, and an EGL surface with it, though the program never draws through
// either: it presents in shared memory on a surface of its own. With no GPU
// that is Mesa's software renderer and LLVM, some 50 MB that stay loaded for
// as long as the program runs. A window made for Vulkan skips OpenGL, and
// before it makes one SDL asks its loader a single thing: which instance
// extensions there are, of which it needs the surface's and Wayland's. This
// answers that and nothing else; no Vulkan instance is ever made.
#include <cstdint>
#include <cstring>

namespace {

// As Vulkan lays them out (VkExtensionProperties, VkResult).
struct ExtensionProperties {
  char name[256];
  std::uint32_t version;
};
constexpr int kSuccess = 0;
constexpr int kIncomplete = 5;

constexpr const char* kExtensions[] = {"VK_KHR_surface", "VK_KHR_wayland_surface"};
constexpr std::uint32_t kCount = sizeof kExtensions / sizeof kExtensions[0];

int EnumerateInstanceExtensionProperties(const char* layer, std::uint32_t* count,
                                         ExtensionProperties* properties) {
  if (layer != nullptr) {
    *count = 0;
    return kSuccess;
  }
  if (properties == nullptr) {
    *count = kCount;
    return kSuccess;
  }
  const std::uint32_t given = *count < kCount ? *count : kCount;
  for (std::uint32_t i = 0; i < given; ++i) {
    properties[i] = {};
    std::strncpy(properties[i].name, kExtensions[i], sizeof properties[i].name - 1);
    properties[i].version = 1;
  }
  *count = given;
  return given < kCount ? kIncomplete : kSuccess;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* vkGetInstanceProcAddr(void* instance,
                                                                              const char* name) {
  if (instance == nullptr && std::strcmp(name, "vkEnumerateInstanceExtensionProperties") == 0) {
    return reinterpret_cast<void*>(&EnumerateInstanceExtensionProperties);
  }
  return nullptr;
}
