#ifndef LISTGEN_CATALOGUE_LISTING_REVIEW_H_
#define LISTGEN_CATALOGUE_LISTING_REVIEW_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "catalogue/listing_line.h"
#include "catalogue/listing_tally.h"
#include "foundation/file_system.h"
#include "foundation/vector_code.h"
#include "model/run_state.h"

namespace listgen {

/// Listings up to this size are always looked at whole; a larger one only
/// when a sample of it shows one of the traits, so that the look costs a
/// large listing next to nothing where it has none.
inline constexpr std::uint64_t kWholeReviewLimit = 16u << 20;

/// Looks at every line of `file` (or, beyond kWholeReviewLimit, first at a
/// sample) against slots 1 to `bound` of `table`, as the scan credited them:
/// a line ending in "." counts nowhere, any other one for the slots whose
/// code equals its last three characters. The file counts of the scan tell
/// the slots with no file.
/// The common lines go through the hot loop built for `vector_code`.
ListingReview ReviewListing(InputFile& file, const CategoryTable& table, std::int64_t bound,
                            VectorCode vector_code = VectorCode::kBaseline);

/// True when the review looks at all of a listing without a sample: one read
/// only in order (`file` is nullptr), or one of at most kWholeReviewLimit.
bool ReviewedWholeBySize(const PositionalInput* file);

/// True when ReviewListing looks at all of `file`: by its size, or as its
/// sample shows a trait.
bool ReviewsWhole(InputFile& file, const CategoryTable& table, std::int64_t bound,
                  VectorCode vector_code);

/// What windows spread over `file`, a listing larger than kWholeReviewLimit,
/// show of slots 1 to `bound` of `table`, whose file counts need not be known
/// yet: near misses are kept for every slot. It can be made while the
/// listing is counted; SampleShowsATrait then tells what it means.
ListingReview ReviewSample(PositionalInput& file, const CategoryTable& table, std::int64_t bound,
                           VectorCode vector_code);

/// True when `sample` shows a trait of the listing whose counts are in
/// `counted`: a size outside its columns, a tab before it, or a near miss
/// of a slot with no file. The listing is then looked at whole.
bool SampleShowsATrait(const ListingReview& sample, const CategoryTable& counted);

/// What a review of no line finds, for slots 1 to `bound` of `table`.
ListingReview NoLinesReviewed(const CategoryTable& table, std::int64_t bound);

/// Notes the traits of lines one by one (listing_review.cc).
class Reviewer;

/// A line that runs over from one block into the next: kept whole up to a
/// length no listing line of a board reaches, and beyond it its start and
/// its tail only.
class LineInPieces {
 public:
  /// The characters kept of a line's end.
  static constexpr std::size_t kTail = 64;
  /// The characters kept of a line's start.
  static constexpr std::size_t kStartKept = std::size_t{64} * 1024;

  bool started() const { return length_ > 0; }
  /// Appends the next piece of the line.
  void Add(std::string_view piece);
  std::uint64_t length() const { return length_; }
  std::string_view start() const { return start_; }
  std::string_view tail() const { return tail_; }
  void Clear();

 private:
  std::uint64_t length_ = 0;
  std::string start_;
  std::string tail_;  ///< the last kTail characters at most
};

/// Hands the lines of one pass, or of one stretch, to a tally in order and
/// looks at each as ReviewListing does, so that the listing is read once
/// for both. A handler of lines for ListingReader::ForEachLine.
class ReviewedTally {
 public:
  /// Credits to `tally`, which must outlive it, and reviews against slots 1
  /// to `bound` of `table`, whose file counts are not known yet. The codes
  /// are found through the tally's index.
  ReviewedTally(ListingTally& tally, const CategoryTable& table, std::int64_t bound);
  ReviewedTally(const ReviewedTally&) = delete;
  ReviewedTally& operator=(const ReviewedTally&) = delete;
  ~ReviewedTally();

  /// A line that ran over blocks, once its pieces were shown, or a line
  /// wholly in memory; false when the tally stopped at it.
  bool operator()(const ListingLine& line);
  /// The lines of a stretch of data, through the tally's hot loop.
  LineRun operator()(const char* begin, const char* end, bool& line_feed_may_follow);
  /// The next piece of a line that runs over blocks.
  void Piece(std::string_view piece);

  /// Reviews a line, credited elsewhere, of `length` characters that starts
  /// with `start` (all of it, or LineInPieces::kStartKept characters) and
  /// ends with `tail` (LineInPieces::kTail characters at most).
  void ReviewLine(std::uint64_t length, std::string_view start, std::string_view tail);

  /// True once the tally stopped at a size it does not count in exact mode.
  bool stopped() const { return stopped_; }
  /// The lines reviewed so far.
  std::uint64_t lines() const;

  /// What was found, its line numbers counted from the first line given,
  /// the near misses still of every slot (KeepNearMissesOfSlotsWithoutFiles).
  ListingReview Found() const;

 private:
  /// Credits `line`, then reviews it as ReviewLine does.
  bool OneLine(const ListingLine& line, std::string_view start, std::string_view tail);

  ListingTally* tally_;
  std::unique_ptr<Reviewer> reviewer_;
  LineInPieces pieces_;  ///< of the line that runs over blocks
  bool stopped_ = false;
};

/// Adds `later`, the review of the lines that follow `lines_before` lines,
/// to `review`, whose slots it must have.
void AppendReview(ListingReview& review, const ListingReview& later, std::uint64_t lines_before);

/// Keeps the near misses of the slots that `counted` gives no file only.
void KeepNearMissesOfSlotsWithoutFiles(ListingReview& review, const CategoryTable& counted);

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_LISTING_REVIEW_H_
