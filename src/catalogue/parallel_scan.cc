#include "catalogue/parallel_scan.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "catalogue/code_index.h"
#include "catalogue/listing_reader.h"
#include "catalogue/listing_tally.h"
#include "foundation/cache_line.h"

namespace listgen {

namespace {

/// Hands the lines of a reader to a tally, and notes whether the tally
/// stopped at a size it does not count in exact mode.
class TallyLines {
 public:
  explicit TallyLines(ListingTally& tally) : tally_(&tally) {}
  bool operator()(const ListingLine& line) {
    stopped_ = !tally_->Credit(line);
    return !stopped_;
  }
  LineRun operator()(const char* begin, const char* end, bool& line_feed_may_follow) {
    const LineRun run = tally_->CreditLines(begin, end, line_feed_may_follow);
    stopped_ = run.stopped;
    return run;
  }
  bool stopped() const { return stopped_; }

 private:
  ListingTally* tally_;
  bool stopped_ = false;
};

/// What one thread found in its stretch of the listing. The thread writes
/// to its tally at every line, so no two stretches share a cache line.
struct alignas(kCacheLineSpan) Stretch {
  Stretch(std::uint64_t from, std::uint64_t to) : begin(from), end(to) {}

  std::uint64_t begin;
  std::uint64_t end;
  /// Made by the thread that reads the stretch, as the readers then make
  /// theirs side by side.
  std::optional<ListingTally> tally;
  LineEnds line_ends;
  std::optional<std::uint64_t> open_line;    ///< see ListingReader::open_line
  std::optional<std::uint64_t> first_break;  ///< see ListingReader::first_break
  bool open_line_feed = false;               ///< see ListingReader::open_line_feed
  bool earlier_line_feed = false;            ///< see ListingReader::earlier_line_feed
  bool met_end_mark = false;
  bool stopped = false;  ///< at a size that is not exact, or cancelled: to be read in order
  std::exception_ptr failure;
  std::atomic<bool> cancelled{false};
};

/// Where the stretches of a listing start. They shrink toward its end, the
/// first up to kLargestToLast times as large as the last, and none smaller
/// than the least a stretch may be. The readers take them in order, so the
/// last ones to be read are small: the readers end at about the same time.
class StretchCut {
 public:
  static constexpr std::uint64_t kLargestToLast = 8;

  StretchCut(std::uint64_t size, std::uint64_t count, std::uint64_t least)
      : size_(size), count_(count) {
    // With the sizes falling in equal steps, the last of `count` is
    // 2 * size / (count * (largest_to_last + 1)).
    const std::uint64_t widest = 2 * (size / count) / std::max<std::uint64_t>(least, 1);
    largest_to_last_ = std::clamp<std::uint64_t>(widest, 2, kLargestToLast + 1) - 1;
  }

  /// The offset where stretch `i` starts; Start(count) is the size.
  std::uint64_t Start(std::uint64_t i) const {
    return static_cast<std::uint64_t>(Wide{size_} * WeightBefore(i) / WeightBefore(count_));
  }

 private:
  __extension__ typedef unsigned __int128 Wide;  // a size times a weight, exactly

  /// The weight of the stretches before stretch `i`. Stretch j weighs
  /// (count - 1) * largest_to_last - (largest_to_last - 1) * j, so the first
  /// weighs largest_to_last times as much as the last.
  Wide WeightBefore(std::uint64_t i) const {
    const Wide j = i;
    return j * (count_ - 1) * largest_to_last_ - (largest_to_last_ - 1) * (j * (j - 1) / 2);
  }

  std::uint64_t size_;
  std::uint64_t count_;
  std::uint64_t largest_to_last_ = 1;
};

/// The stretches of a parallel scan.
class Stretches {
 public:
  /// None when one pass is better: a pipe or device, a small file, one
  /// thread, or more than 400 slots (whose error must come at the first
  /// counted line).
  Stretches(PositionalInput* file, const CodeIndex& index, CategoryTable& table, std::int64_t bound,
            const ScanOptions& options)
      : index_(&index), table_(&table), bound_(bound) {
    if (file == nullptr || bound > CategoryTable::kLastSlot || options.threads < 2) return;
    const std::uint64_t size = file->Size();
    readers_ = std::min<std::uint64_t>(options.threads,
                                       size / std::max<std::uint64_t>(options.min_share, 1));
    const std::uint64_t count =
        std::min<std::uint64_t>(readers_ * options.stretches_per_thread,
                                size / std::max<std::uint64_t>(options.min_stretch, 1));
    if (count < 2) return;
    // Each stretch keeps its share of the endings that all of them may keep
    // together, so that memory does not grow with the number of stretches.
    endings_ = static_cast<std::size_t>(kEndingsOfAllStretches / count);
    const StretchCut cut(size, count, options.min_stretch);
    for (std::uint64_t i = 0; i < count; ++i) {
      stretches_.emplace_back(cut.Start(i), cut.Start(i + 1));
    }
  }

  bool empty() const { return stretches_.empty(); }

  /// Reads every stretch: this thread and up to `options.threads` - 1
  /// others each take the next stretch not yet taken, in listing order,
  /// until none is left.
  void Read(PositionalInput& file, const ScanOptions& options) {
    const std::size_t readers = ReadersAtOnce();
    blocks_.resize(readers);
    auto read_the_next_ones = [this, &file, &options](ListingReader::Block& block) {
      while (!started_.load(std::memory_order_acquire)) std::this_thread::yield();
      for (std::size_t i = next_++; i < stretches_.size(); i = next_++) {
        ReadOne(file, options, i, block);
      }
      finished_.fetch_add(1, std::memory_order_release);  // its last touch of the stretches
    };
    StartHelpers(readers - 1, [&](std::size_t helper) {
      helpers_.emplace_back(read_the_next_ones, std::ref(blocks_[helper + 1]));
    });
    read_the_next_ones(blocks_[0]);
    WaitForHelpers();
  }

  /// Adds up the stretches in order into `total`, as one pass would count:
  /// a stretch whose counts cannot be added exactly (a size that is not a
  /// whole number, sums too large) is read again in order on top of the
  /// sums before it. Rethrows the first failure in order. The checks of
  /// the stretches are added up the same way.
  void AddUp(PositionalInput& file, const ScanOptions& options, ListingTally& total) {
    for (std::size_t i = 0; i < stretches_.size(); ++i) {
      Stretch& stretch = stretches_[i];
      if (stretch.failure) std::rethrow_exception(stretch.failure);
      bool met_end_mark = stretch.met_end_mark;
      LineEnds line_ends = stretch.line_ends;
      std::optional<std::uint64_t> open_line = stretch.open_line;
      bool line_feed = stretch.open_line_feed;
      if (!stretch.stopped && total.CanAppend(*stretch.tally)) {
        total.Append(*stretch.tally);
      } else {
        total.ContinueInOrder();
        ListingReader reader(file, stretch.begin, stretch.end, options.block_size);
        met_end_mark = reader.ForEachLine(TallyLines(total));
        line_ends = reader.line_ends();
        open_line = reader.open_line();
        line_feed = reader.open_line_feed();
      }
      line_ends_.Add(line_ends);
      if (!met_end_mark && open_line) {
        // The stretches the line covers have no line of their own; the one
        // that met its end goes on after it.
        std::size_t next = i + 1;
        for (; next < stretches_.size() && !stretches_[next].first_break; ++next) {
          // One pass would have failed reading the line, as this stretch did.
          if (stretches_[next].failure) std::rethrow_exception(stretches_[next].failure);
          line_ends_.Add(stretches_[next].line_ends);
          line_feed = line_feed || stretches_[next].earlier_line_feed;
        }
        const bool ended = next < stretches_.size();
        if (ended) line_feed = line_feed || stretches_[next].earlier_line_feed;
        const std::uint64_t line_end = ended ? *stretches_[next].first_break : file.Size();
        CreditLine(file, *open_line, line_end, line_feed, total);
        i = next - 1;  // a mark that ended the line ends that stretch too
      }
      if (met_end_mark) break;
    }
  }

  const LineEnds& line_ends() const { return line_ends_; }

 private:
  /// The threads that read stretches at once, this one included.
  std::size_t ReadersAtOnce() const {
    return static_cast<std::size_t>(std::min<std::uint64_t>(readers_, stretches_.size()));
  }

  /// Reads stretch `i` into `block`, made at the first stretch.
  void ReadOne(PositionalInput& file, const ScanOptions& options, std::size_t i,
               ListingReader::Block& block) {
    Stretch& stretch = stretches_[i];
    std::optional<ListingReader> reader;
    try {
      if (!block) block = ListingReader::NewBlock(options.block_size);
      ListingTally& tally =
          stretch.tally.emplace(*index_, *table_, bound_, false, options.vector_code, endings_);
      if (stretch.begin != 0) tally.StartInsideTheListing();
      reader.emplace(file, stretch.begin, stretch.end, block.get(), options.block_size,
                     &stretch.cancelled);
      TallyLines lines(tally);
      stretch.met_end_mark = reader->ForEachLine(lines);
      stretch.stopped = lines.stopped() || stretch.cancelled.load();
      stretch.line_ends = reader->line_ends();
      stretch.open_line = reader->open_line();
      stretch.open_line_feed = reader->open_line_feed();
      if (stretch.met_end_mark) CancelAfter(i);
    } catch (...) {
      stretch.failure = std::current_exception();
      CancelAfter(i);
    }
    // A failure at a line comes after the end of the line the stretch started in.
    if (reader) {
      stretch.first_break = reader->first_break();
      stretch.earlier_line_feed = reader->earlier_line_feed();
    }
  }

  /// Credits the line from `begin` to `end` (excluded), read at its ends;
  /// `line_feed` tells whether it holds an LF.
  static void CreditLine(PositionalInput& file, std::uint64_t begin, std::uint64_t end,
                         bool line_feed, ListingTally& total) {
    const std::uint64_t length = end - begin;
    std::string start(static_cast<std::size_t>(std::min<std::uint64_t>(length, kStartKept)), '\0');
    std::string tail(static_cast<std::size_t>(std::min<std::uint64_t>(length, kTailKept)), '\0');
    ReadFully(file, begin, start.data(), start.size());
    ReadFully(file, end - tail.size(), tail.data(), tail.size());
    const ListingLine line{start, tail, length, line_feed,
                           Holds(std::string_view(start).substr(0, kSizeLastColumn), '\t')};
    if (!total.Credit(line)) {
      total.ContinueInOrder();
      total.Credit(line);
    }
  }

  static void ReadFully(PositionalInput& file, std::uint64_t offset, char* buffer,
                        std::size_t size) {
    while (size > 0) {
      const std::size_t got = file.ReadAt(offset, buffer, size);
      if (got == 0) RaiseChangedWhileRead();  // it ended before the size it was opened with
      offset += got;
      buffer += got;
      size -= got;
    }
  }

  /// Starts up to `count` helpers through `start`, then lets them read. A
  /// helper that read at once would slow the start of the others: a thread
  /// is started far more slowly while others of the program take memory.
  template <typename StartOne>
  void StartHelpers(std::size_t count, StartOne&& start) {
    struct LetThemRead {
      std::atomic<bool>* started;
      ~LetThemRead() { started->store(true, std::memory_order_release); }
    } let_them_read{&started_};  // also when a start fails
    helpers_.reserve(count);
    for (std::size_t helper = 0; helper < count; ++helper) {
      try {
        start(helper);
      } catch (const std::system_error&) {
        break;  // no more threads to be had: those started and this one read the rest
      }
    }
  }

  /// Returns once every helper has read its last stretch. It does not wait
  /// for them to end: a thread takes longer to end, and to wake the one
  /// that joins it, than the last stretches take to read. So it yields
  /// instead of sleeping.
  void WaitForHelpers() const {
    while (finished_.load(std::memory_order_acquire) < helpers_.size() + 1) {
      std::this_thread::yield();
    }
  }

  /// What one pass would meet after stretch `i` no longer counts.
  void CancelAfter(std::size_t i) {
    for (std::size_t later = i + 1; later < stretches_.size(); ++later) {
      stretches_[later].cancelled.store(true, std::memory_order_relaxed);
    }
  }

  /// The unmatched endings that the stretches keep, all of them together.
  /// Each stretch keeps its share, and at most UnmatchedEndings::kCapacity.
  /// The tables of all stretches thus take the same memory however many
  /// stretches there are.
  static constexpr std::uint64_t kEndingsOfAllStretches = 65536;

  const CodeIndex* index_;
  CategoryTable* table_;  ///< what the tally of each stretch counts for
  std::int64_t bound_;
  /// The unmatched endings each stretch keeps: its share of those of all.
  std::size_t endings_ = 0;
  /// The threads that may read stretches, this one included.
  std::uint64_t readers_ = 1;
  std::deque<Stretch> stretches_;         // in place: each has a flag the others set
  std::atomic<bool> started_{false};      ///< set once the helpers are started
  std::atomic<std::size_t> next_{0};      ///< the first stretch that no reader took
  std::atomic<std::size_t> finished_{0};  ///< the readers done with the stretches
  /// One block per reader. They are freed after the helpers end, as freeing
  /// one unmaps it, which interrupts every processor that runs a thread of
  /// the program.
  std::vector<ListingReader::Block> blocks_;
  /// The threads that read besides this one, joined before the blocks go.
  std::vector<std::jthread> helpers_;
  LineEnds line_ends_;
};

/// The whole of a regular file in one pass, read at offsets.
ListingReader OnePassAtOffsets(PositionalInput& file, const ScanOptions& options) {
  return ListingReader(file, 0, UINT64_MAX, options.block_size);
}

/// Credits every line of `reader` to `tally` in listing order; the line ends
/// it met.
LineEnds CountInOrder(ListingReader reader, ListingTally& tally) {
  reader.ForEachLine(TallyLines(tally));
  return reader.line_ends();
}

/// The whole of `file` in one pass: at offsets where it can be read so.
ListingReader OnePass(InputFile& file, PositionalInput* at_offsets, const ScanOptions& options) {
  return at_offsets != nullptr ? OnePassAtOffsets(*at_offsets, options)
                               : ListingReader(file, options.block_size);
}

/// The unmatched endings met most often, as one pass over `file` counts them.
std::vector<std::pair<std::string, std::uint64_t>> EndingsOfOnePass(PositionalInput& file,
                                                                    const CodeIndex& index,
                                                                    CategoryTable& table,
                                                                    std::int64_t bound,
                                                                    const ScanOptions& options) {
  ListingTally tally(index, table, bound, true, options.vector_code);
  CountInOrder(OnePassAtOffsets(file, options), tally);
  ListingSummary summary;
  tally.Summarise(summary);
  return summary.unmatched_codes;
}

}  // namespace

void CountListing(InputFile& file, CategoryTable& table, std::int64_t bound,
                  const ScanOptions& options, ListingSummary* summary) {
  const CodeIndex index(table, std::min(bound, CategoryTable::kLastSlot));
  PositionalInput* at_offsets = file.AtOffsets();
  Stretches stretches(at_offsets, index, table, bound, options);
  ListingTally tally(index, table, bound, true, options.vector_code);
  LineEnds line_ends;
  if (stretches.empty()) {
    line_ends = CountInOrder(OnePass(file, at_offsets, options), tally);
  } else {
    stretches.Read(*at_offsets, options);
    tally = ListingTally(index, table, bound, false, options.vector_code);
    stretches.AddUp(*at_offsets, options, tally);
    line_ends = stretches.line_ends();
  }
  tally.WriteTo(table);
  if (summary != nullptr) {
    tally.Summarise(*summary);
    summary->line_ends = line_ends;
    summary->checks = tally.Checks();
    // The endings are reported when no line matched. Stretches that met
    // more distinct endings than they keep did not count what one pass
    // counts, so that pass is made for them.
    if (!stretches.empty() && summary->matched == 0 && tally.DroppedEndings()) {
      summary->unmatched_codes = EndingsOfOnePass(*at_offsets, index, table, bound, options);
    }
  }
}

}  // namespace listgen
