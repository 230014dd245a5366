#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace cvvd::testing {

// Writes an 8-bit RGB PNG of width x height pixels, pixel(x, y) giving each
// as 0x00RRGGBB. Uncompressed (stored deflate blocks): meant for pictures a
// reviewer opens after a failed test, not for shipping. Returns false when
// the file could not be written.
bool WritePng(const std::string& path, int width, int height,
              const std::function<std::uint32_t(int x, int y)>& pixel);

}  // namespace cvvd::testing
