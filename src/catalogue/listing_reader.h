#ifndef LISTGEN_CATALOGUE_LISTING_READER_H_
#define LISTGEN_CATALOGUE_LISTING_READER_H_

#include <algorithm>
#include <atomic>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "catalogue/listing_line.h"
#include "foundation/file_system.h"
#include "foundation/line_ends.h"
#include "foundation/line_rules.h"
#include "model/unchanged_input.h"

namespace listgen {

/// Reads a listing in large blocks and hands over its lines one by one,
/// the one cutter of the listing's lines for the scan and its checks. It
/// never holds a whole line: of a line that runs over blocks it keeps what
/// LineAcrossBlocks keeps. The lines are cut as line_rules.h says.
class ListingReader {
 public:
  static constexpr std::size_t kBlockSize = kListingBlockSize;
  /// Blocks start on a page, where the host copies into them fastest.
  static constexpr std::size_t kBlockAlignment = 4096;

  struct BlockDelete {
    void operator()(char* block) const {
      ::operator delete[](block, std::align_val_t{kBlockAlignment});
    }
  };
  /// What the data is read into.
  using Block = std::unique_ptr<char[], BlockDelete>;
  static Block NewBlock(std::size_t size) {
    return Block(static_cast<char*>(
        ::operator new[](std::max<std::size_t>(size, 1), std::align_val_t{kBlockAlignment})));
  }

  /// The whole file, read sequentially.
  explicit ListingReader(InputFile& file, std::size_t block_size = kBlockSize)
      : sequential_(&file),
        owned_block_(NewBlock(block_size)),
        block_(owned_block_.get()),
        block_size_(block_size) {}

  /// The lines that start at offsets `begin` to `end` (excluded), read at
  /// offsets; the last of them is followed past `end` to its line end.
  /// Readers of adjacent ranges share out the lines. A range that starts
  /// inside a line running past its end has no line of its own. Reading
  /// stops at the next block once `cancelled` (when given) is set.
  ListingReader(PositionalInput& file, std::uint64_t begin, std::uint64_t end,
                std::size_t block_size = kBlockSize, const std::atomic<bool>* cancelled = nullptr)
      : ListingReader(file, begin, end, nullptr, block_size, cancelled) {}

  /// The same, read into `block` of `block_size` bytes, which must outlive
  /// the reader: a thread that reads one range after another keeps one
  /// block. Each block given back to the host costs every processor that
  /// runs the program a flush of its address cache.
  ListingReader(PositionalInput& file, std::uint64_t begin, std::uint64_t end, char* block,
                std::size_t block_size, const std::atomic<bool>* cancelled = nullptr)
      : positional_(&file),
        owned_block_(block == nullptr ? NewBlock(block_size) : Block()),
        block_(block == nullptr ? owned_block_.get() : block),
        block_size_(block_size),
        offset_(begin),
        end_(end),
        cancelled_(cancelled) {}

  /// Hands every line to `lines` until it returns false; true when the
  /// end-of-file mark ended the data. `lines` takes a ListingLine. It may
  /// also take the lines of a stretch of data at once, as a LineKernel
  /// does (from, to, line_feed_may_follow): the lines wholly inside a block
  /// then go that way.
  template <typename Lines>
  bool ForEachLine(Lines&& lines);

  /// Once ForEachLine met the end-of-file mark, hands every line from the
  /// mark on to `lines`, each a ListingLine: the bytes that the data does
  /// not hold, cut at CRs as the line rules say, the marks among them
  /// ordinary characters. For a list of what the scan leaves out.
  template <typename Lines>
  void ForEachLineFromMark(Lines&& lines);

  /// The line ends of what was read so far: a line that ended at a CR, an
  /// LF anywhere in the data.
  const LineEnds& line_ends() const { return line_ends_; }

  /// Where the range's last line starts when it runs on past the range: the
  /// reader then stops there, and the line ends at the first line end that a
  /// reader of a later range meets: its first_break.
  std::optional<std::uint64_t> open_line() const {
    return open_line_ == kNoOpenLine ? std::nullopt : std::optional<std::uint64_t>(open_line_);
  }
  /// For a range that starts inside a line: where that line ends, at a CR or
  /// at the end-of-file mark, when it ends before the reader stopped.
  std::optional<std::uint64_t> first_break() const { return first_break_; }
  /// Whether an LF stands in what the reader read of a line that another
  /// range holds: the open line of the range before it (open_line), up to
  /// first_break when that is known.
  bool earlier_line_feed() const { return earlier_line_feed_; }
  /// Whether an LF stands in what the reader read of its open line.
  bool open_line_feed() const { return partial_.View().line_feed; }

 private:
  /// What a reader does after one block.
  enum class Step {
    kGoOn,     ///< the next block follows
    kStop,     ///< the range or the data ended, or a handler or a cancel stopped it
    kEndMark,  ///< the end-of-file mark ended the data
  };
  /// The lines of one block, handed to `lines`.
  template <typename Lines>
  Step ReadBlock(Lines& lines);
  /// Where the reader stands before its first block: inside a line that an
  /// earlier range holds, or after a CR whose LF may open the first block.
  void StartRange();
  /// The next block of the range into `data`: kGoOn when there is one,
  /// kStop when the range is done or cancelled, kEndMark never. At the
  /// physical end `data` is left empty and the result is kGoOn.
  Step FetchBlock(std::string_view& data);
  /// Notes what the block held up to `end` once its lines were handed
  /// over: its line ends, the line begun in it that the next block goes on
  /// with, the end of a line an earlier range holds.
  void EndBlock(std::string_view block, std::uint64_t block_offset, const char* line_start,
                const char* end, bool met_mark);
  /// Notes whether the part from `begin` to `end` of a line that an
  /// earlier range holds has an LF.
  void NoteEarlierLineFeed(const char* begin, const char* end);
  /// Notes an LF in what was read of `block` up to `read_to`: a reader that
  /// stops leaves the rest to another.
  void NoteLineFeed(std::string_view block, const char* read_to);

  /// The next block of the data from offset_ on; empty at the physical end.
  /// A file read at offsets that ends before the size it was opened with
  /// changed while it was read.
  std::string_view NextBlock();
  /// The byte at `offset`, which lies before the size the file was opened
  /// with: a file that ends before it changed while it was read.
  int ByteAt(std::uint64_t offset);
  /// True when the byte before the range is not a line end: the range then
  /// starts inside a line that belongs to the range before it.
  bool StartsInsideALine(bool& line_feed_may_follow);
  bool Cancelled() const { return cancelled_ && cancelled_->load(std::memory_order_relaxed); }

  InputFile* sequential_ = nullptr;
  PositionalInput* positional_ = nullptr;
  Block owned_block_;  ///< empty when the block is borrowed
  char* block_;
  std::size_t block_size_;
  std::uint64_t offset_ = 0;
  std::uint64_t end_ = UINT64_MAX;
  const std::atomic<bool>* cancelled_ = nullptr;
  LineEnds line_ends_;
  static constexpr std::uint64_t kNoOpenLine = UINT64_MAX;
  std::uint64_t open_line_ = kNoOpenLine;
  std::optional<std::uint64_t> first_break_;
  bool earlier_line_feed_ = false;
  LineAcrossBlocks partial_;
  std::size_t mark_at_ = 0;            ///< where the mark that ended the data stands in the block
  std::size_t filled_ = 0;             ///< the bytes of the block that the mark stands in
  std::uint64_t partial_start_ = 0;    ///< where the partial line starts
  bool line_feed_may_follow_ = false;  ///< the byte before the block was a CR
  bool inside_earlier_line_ = false;   ///< the line being read is an earlier range's
};

/// A handler of lines that takes the lines of a stretch of data at once.
template <typename Lines>
concept TakesManyLines = requires(Lines& lines, const char* data, bool& line_feed_may_follow) {
  { lines(data, data, line_feed_may_follow) } -> std::same_as<LineRun>;
};

template <typename Lines>
[[gnu::flatten]] bool ListingReader::ForEachLine(Lines&& lines) {
  StartRange();
  Step step = Step::kGoOn;
  while (step == Step::kGoOn) step = ReadBlock(lines);
  return step == Step::kEndMark;
}

template <typename Lines>
[[gnu::always_inline]] inline ListingReader::Step ListingReader::ReadBlock(Lines& lines) {
  std::string_view data;
  if (FetchBlock(data) == Step::kStop) return Step::kStop;
  if (data.empty()) {
    if (partial_.active()) lines(partial_.View());
    return Step::kStop;
  }
  const std::size_t size = data.size();
  const char* block = data.data();
  const char* const end = block + size;
  const std::uint64_t block_offset = offset_ - size;
  const char* line_start = StartOfData(block, end, line_feed_may_follow_);
  // Where the range ends in this block; a line starting there is another's.
  const std::size_t range_end = static_cast<std::size_t>(
      end_ <= block_offset ? 0 : std::min<std::uint64_t>(end_ - block_offset, size + 1));
  // Compared as addresses, to spare a subtraction at every line, but as
  // numbers: for a range that goes on past the block the limit lies two
  // bytes beyond its last byte, where no pointer may point.
  const std::uintptr_t range_limit = reinterpret_cast<std::uintptr_t>(block) + range_end;
  auto past_range = [&] { return reinterpret_cast<std::uintptr_t>(line_start) >= range_limit; };
  if (!inside_earlier_line_ && !partial_.active() && past_range()) {
    NoteLineFeed(data, line_start);
    return Step::kStop;
  }
  bool stopped = false;
  // Moves past the CR at `cr`; false when the reading stops there.
  auto after_break = [&](const char* cr, bool go_on) {
    line_start = StartAfterBreak(cr + 1, end, line_feed_may_follow_);
    stopped = !go_on || past_range();
    return !stopped;
  };
  const char* mark = nullptr;
  bool more_lines = true;
  // Only the block's first line can have begun before it.
  if (inside_earlier_line_ || partial_.active()) [[unlikely]] {
    bool met_break = false;
    mark = ForEachLineBreak(line_start, end, [&](const char* cr) {
      met_break = true;
      bool go_on = true;
      if (inside_earlier_line_) {
        NoteEarlierLineFeed(line_start, cr);
        inside_earlier_line_ = false;
        first_break_ = block_offset + static_cast<std::uint64_t>(cr - block);
      } else {
        partial_.Append(std::string_view(line_start, static_cast<std::size_t>(cr - line_start)));
        go_on = lines(partial_.View());
        partial_.Clear();
      }
      after_break(cr, go_on);
      return false;  // the others follow below
    });
    more_lines = met_break && !stopped;
  }
  if (more_lines) {
    // A range that goes on past the block holds every line that starts in it.
    if constexpr (TakesManyLines<Lines>) {
      if (end_ > block_offset + size) {
        const LineRun run = lines(line_start, end, line_feed_may_follow_);
        line_start = run.next_line;
        mark = run.mark;
        stopped = run.stopped;
        more_lines = false;
      }
    }
  }
  if (more_lines) {
    mark = ForEachLineBreak(line_start, end, [&](const char* cr) {
      const bool go_on = lines(WholeLine(line_start, cr));
      return after_break(cr, go_on);
    });
  }
  if (stopped) {
    NoteLineFeed(data, line_start);
    if (line_start != block) line_ends_.carriage_return = true;
    return Step::kStop;
  }
  const bool met_mark = mark != nullptr;
  EndBlock(data, block_offset, line_start, met_mark ? mark : end, met_mark);
  if (!met_mark) return Step::kGoOn;
  mark_at_ = static_cast<std::size_t>(mark - block);
  filled_ = size;
  if (partial_.active()) lines(partial_.View());
  return Step::kEndMark;
}

template <typename Lines>
void ListingReader::ForEachLineFromMark(Lines&& lines) {
  partial_.Clear();
  bool line_feed_may_follow = false;
  for (std::string_view data(block_ + mark_at_, filled_ - mark_at_); !data.empty();
       data = NextBlock()) {
    const char* const end = data.data() + data.size();
    const char* line = StartOfData(data.data(), end, line_feed_may_follow);
    while (const void* found =
               std::memchr(line, kCarriageReturn, static_cast<std::size_t>(end - line))) {
      const char* cr = static_cast<const char*>(found);
      partial_.Append(std::string_view(line, static_cast<std::size_t>(cr - line)));
      lines(partial_.View());
      partial_.Clear();
      line = StartAfterBreak(cr + 1, end, line_feed_may_follow);
    }
    if (line < end) partial_.Append(std::string_view(line, static_cast<std::size_t>(end - line)));
  }
  if (partial_.active()) lines(partial_.View());
}

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_LISTING_READER_H_
