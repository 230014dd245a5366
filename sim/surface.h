#pragma once

#include <cstdint>

namespace cvvd {

// A colour as the program writes it: 0x00BBGGRR.
using Colour = std::uint32_t;

inline constexpr Colour kBlack = 0x000000;
inline constexpr Colour kWhite = 0xFFFFFF;
inline constexpr Colour kRed = 0x0000FF;
inline constexpr Colour kBlue = 0xFF0000;
inline constexpr Colour kGreen = 0x00C000;

// The four drawing operations of the window. Coordinates and radii are window
// units (x to the right, y downwards, top-left corner at (-60, -30)). Every call
// names its colour; a failure is reported by throwing a Fault.
class Surface {
 public:
  virtual ~Surface() = default;
  virtual void Cls() = 0;
  virtual void PSet(float x, float y, Colour colour) = 0;
  virtual void Line(float x1, float y1, float x2, float y2, Colour colour) = 0;
  virtual void Circle(float x, float y, float radius, Colour colour) = 0;
};

}  // namespace cvvd
