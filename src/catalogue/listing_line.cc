/*
 * Gathers a line that spans several blocks, keeping only its start, its tail, its length and
 * whether it held an LF, so a giant line takes no more room than a short one. Pieces must be
 * appended in order; a View points into the buffers and holds only until the next Append or Clear.
 */
#include "catalogue/listing_line.h"

namespace listgen {

void LineAcrossBlocks::Append(std::string_view piece) {
  active_ = true;
  start_.append(piece.substr(0, kStartKept - std::min(start_.size(), kStartKept)));
  if (piece.size() >= kTailKept) {
    std::memcpy(tail_.data(), piece.data() + piece.size() - kTailKept, kTailKept);
  } else {
    // The tail is kept right-aligned: a piece of 2 bytes pushes out the 2 oldest and lands at the
    // end.
    std::memmove(tail_.data(), tail_.data() + piece.size(), kTailKept - piece.size());
    std::memcpy(tail_.data() + kTailKept - piece.size(), piece.data(), piece.size());
  }
  length_ += piece.size();
  // The scan of a giant line asks each of its blocks only until it finds one.
  if (!line_feed_) line_feed_ = Holds(piece, kLineFeed);
}

ListingLine LineAcrossBlocks::View() const {
  const auto tail = static_cast<std::size_t>(std::min<std::uint64_t>(length_, kTailKept));
  return ListingLine{start_, std::string_view(tail_.data() + kTailKept - tail, tail), length_,
                     line_feed_, Holds(std::string_view(start_).substr(0, kSizeLastColumn), '\t')};
}

// `tail_` may keep its old bytes, as View takes no more of them than `length_` allows.
void LineAcrossBlocks::Clear() {
  active_ = false;
  start_.clear();
  length_ = 0;
  line_feed_ = false;
}

}  // namespace listgen
