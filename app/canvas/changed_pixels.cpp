/*
 * Boils the raw notes down to pixels that really differ, judging each by its first note, which
 * holds the oldest colour.
 */
#include "canvas/changed_pixels.h"

namespace cvvd {

bool ChangedPixels::List(const std::uint32_t* pixels, std::vector<std::uint32_t>& offsets) {
  offsets.clear();
  if (lost_) return false;
  const Noted* const end = noted_.get() + count_;
  for (const Noted* n = noted_.get(); n != end; ++n) {
    std::uint64_t& word = seen_[n->at / 64];
    const std::uint64_t bit = std::uint64_t(1) << (n->at % 64);
    if ((word & bit) != 0) continue;  // a later change of a pixel seen already
    word |= bit;
    if (pixels[n->at] != n->before) offsets.push_back(n->at);
  }
  // Only words the notes touched are zeroed, leaving seen_ blank for the next call.
  for (const Noted* n = noted_.get(); n != end; ++n) seen_[n->at / 64] = 0;
  return true;
}

}  // namespace cvvd
