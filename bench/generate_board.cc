// listgen_generate_board: writes a synthetic board for the listgen benchmark.
//
//   listgen_generate_board OUTDIR SIZE_BYTES [SEED]
//
// Files written into OUTDIR (created if missing):
//   CATS.LST      400 category records "dirnumber,CODE,Description", CR LF line ends.
//   FMS.LST       the file listing, about SIZE_BYTES long, CR LF line ends, ended by an
//                 end-of-file mark (0x1A) with a few lines behind it that must never count.
//   LISTGEN.CFG   a configuration naming the three files by absolute path.
//   EXPECTED.TXT  the tally this generator intended, one row per category with files:
//                 "dir<TAB>files<TAB>bytes<TAB>description", then "total<TAB>N". Same
//                 format as bench/tally.awk and bench/read_bulletin.awk print.
//
// The output depends only on SIZE_BYTES and SEED (default 1): same arguments, same bytes.
//
// Listing lines, columns counted from 1:
//   1-12   file name, padded with spaces
//   13-21  size in bytes, right-aligned, digits only
//   22     space
//   23-30  date MM-DD-YY
//   31     space
//   32-    description of varying length, a space, and the 3-letter category code last.
// About 5% of the lines are description continuations ending in "." (never counted),
// and a few lines in a thousand are the odd ones a real listing has: codes that match
// no category (some in lower case, some with a blank after them), empty lines, lines
// without a size, a line that is only a code, and lines longer than 256 characters.
// None of them is a mistake that listgen warns about: no line ends in a category's
// code in another letter case or with a blank after it.
//
// Sizes. A bulletin row can show at most 99,999 files and 999,999,999 bytes per
// category (a wider figure ends listgen's run with an error), so the sizes are kept
// small enough for 1 GiB: mostly log-uniform between 50 and 60,000 bytes (mean about
// 8.5 KB), and one file in 200,000 log-uniform between 60,000 and 999,999,999 (so that
// 9-digit sizes fill the whole size column). At 1 GiB (about 16.7 million lines) the
// busiest category gets some 65,000 files and most categories a few hundred MB. On top
// of that the generator keeps a per-code account: a line that would push a code over
// 99,999 files or 999,999,999 bytes goes to another code (with a smaller size when only
// the bytes are short), and when none has room it becomes a line with an unknown code.
// So a large file can bring a category right up to the widest total a row can show,
// and larger listings stay valid input too.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kSlots = 400;
constexpr int kEmptyCodes = 5;    // codes no listing line carries (no bulletin row)
constexpr int kUnknownCodes = 8;  // codes that appear in the listing but in no slot
constexpr std::uint64_t kMaxFiles = 99999;
constexpr std::uint64_t kMaxBytes = 999999999;
constexpr std::size_t kOutBuffer = 1 << 20;
constexpr std::size_t kNoCode = static_cast<std::size_t>(-1);

// xoshiro256** seeded through splitmix64: fast, and the same on every platform.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) {
    for (auto& word : s_) {
      seed += 0x9e3779b97f4a7c15ULL;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      word = z ^ (z >> 31);
    }
  }
  std::uint64_t Next() {
    const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
  }
  // Uniform in [0, n), n > 0 (multiply-shift; the bias is far below anything visible).
  std::uint32_t Below(std::uint32_t n) {
    return static_cast<std::uint32_t>(((Next() >> 32) * n) >> 32);
  }
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

 private:
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::array<std::uint64_t, 4> s_{};
};

template <std::size_t N>
std::string_view Pick(Rng& rng, const std::array<std::string_view, N>& pool) {
  return pool[rng.Below(static_cast<std::uint32_t>(N))];
}

constexpr std::array<std::string_view, 28> kAreas = {
    "Games",     "Utilities",   "Communications",  "Programming", "Graphics",
    "Music",     "Business",    "Education",       "Science",     "Ham Radio",
    "Windows",   "OS/2",        "Amiga",           "Macintosh",   "Text Files",
    "Humor",     "BBS Systems", "Door Programs",   "Hardware",    "Desktop Publishing",
    "Databases", "Spreadsheet", "Word Processing", "Virus Tools", "Archivers",
    "Astronomy", "Genealogy",   "Medicine"};

constexpr std::array<std::string_view, 20>
    kTopics = {"General",    "Shareware", "Freeware",   "New Uploads", "Classics",  "Arcade",
               "Adventure",  "Strategy",  "Disk Tools", "Printing",    "Terminals", "Source Code",
               "Libraries",  "Fonts",     "Sounds",     "Viewers",     "Tutorials", "Reference",
               "Espa\xa4ol", "M\x81sica"};  // two code page 437 letters, as a real list has them

constexpr std::array<std::string_view, 40> kNameParts = {
    "PK",   "ZIP",  "QMO",  "DEM",  "TEL",  "MIX",  "GAM",  "DOOM", "WOLF", "CHESS",
    "LIST", "VIEW", "EDIT", "DISK", "BBS",  "DOOR", "FONT", "GIF",  "PCX",  "MOD",
    "SND",  "BAS",  "PAS",  "ASM",  "UTIL", "TOOL", "MENU", "WIN",  "TSR",  "SCAN",
    "VIR",  "ARC",  "LHA",  "STAR", "TREK", "MAIL", "FAX",  "CAD",  "TAX",  "KID"};

constexpr std::array<std::string_view, 16> kExtensions = {"ZIP", "ZIP", "ZIP", "ZIP", "ARJ", "LZH",
                                                          "ARC", "EXE", "COM", "TXT", "DOC", "GIF",
                                                          "ZOO", "PAK", "BAS", "ZIP"};

constexpr std::array<std::string_view, 72> kWords = {
    "utility", "for",     "DOS",        "shareware", "game",      "adventure", "with",
    "source",  "VGA",     "EGA",        "CGA",       "modem",     "terminal",  "program",
    "the",     "a",       "and",        "of",        "new",       "version",   "v2.1",
    "v3.04",   "update",  "fast",       "small",     "menu",      "system",    "disk",
    "file",    "manager", "viewer",     "editor",    "text",      "graphics",  "sound",
    "card",    "support", "Windows",    "3.1",       "OS/2",      "BBS",       "door",
    "mail",    "reader",  "offline",    "QWK",       "FidoNet",   "echo",      "list",
    "of",      "boards",  "in",         "area",      "code",      "Turbo",     "Pascal",
    "C",       "library", "routines",   "printer",   "driver",    "LaserJet",  "fonts",
    "clip",    "art",     "collection", "tutorial",  "beginners", "complete",  "registered",
    "demo",    "player"};

// One unique category code and what the listing has credited to it so far.
struct Code {
  std::string text;
  double weight = 0;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
};

struct Slot {
  std::string dir;
  std::string description;
  std::size_t code = 0;  // index into the code table
};

struct Board {
  std::vector<Code> codes;
  std::vector<Slot> slots;
  std::vector<std::string> unknown;  // codes no slot carries
  std::vector<std::size_t> lookup;   // 65536 entries: weighted choice of a used code
};

std::string RandomCode(Rng& rng) {
  std::string code(3, 'A');
  for (char& c : code) c = static_cast<char>('A' + rng.Below(26));
  return code;
}

Board MakeBoard(Rng& rng) {
  Board board;
  std::vector<std::string> taken;
  auto fresh_code = [&] {
    for (;;) {
      std::string code = RandomCode(rng);
      if (std::find(taken.begin(), taken.end(), code) == taken.end()) {
        taken.push_back(code);
        return code;
      }
    }
  };

  // Every slot has a code of its own: a code given to two slots counts its
  // files twice, a mistake listgen warns of (the shape shared-codes has it).
  for (int i = 1; i <= kSlots; ++i) {
    Slot slot;
    slot.dir = std::to_string(i);
    board.codes.push_back(Code{fresh_code()});
    slot.code = board.codes.size() - 1;
    std::string description(Pick(rng, kAreas));
    description += " - ";
    description += Pick(rng, kTopics);
    if (rng.Below(3) == 0) {
      description += ' ';
      description += std::to_string(1 + rng.Below(40));
    }
    if (description.size() > 40) description.resize(40);
    while (!description.empty() && description.back() == ' ') description.pop_back();
    slot.description = description;
    board.slots.push_back(slot);
  }
  for (int i = 0; i < kUnknownCodes; ++i) board.unknown.push_back(fresh_code());

  // Weights: a few codes carry no files at all, the others between 0.5 and 2.
  for (auto& code : board.codes) code.weight = 0.5 + 1.5 * rng.Unit();
  for (int i = 0; i < kEmptyCodes; ++i)
    board.codes[rng.Below(static_cast<std::uint32_t>(board.codes.size()))].weight = 0;

  double sum = 0;
  for (const auto& code : board.codes) sum += code.weight;
  board.lookup.resize(65536);
  double cumulative = 0;
  std::size_t next = 0;
  for (std::size_t c = 0; c < board.codes.size(); ++c) {
    cumulative += board.codes[c].weight / sum;
    while (next < board.lookup.size() &&
           (static_cast<double>(next) + 0.5) / static_cast<double>(board.lookup.size()) <
               cumulative)
      board.lookup[next++] = c;
  }
  // Rounding at the very top: give the rest to the last code that has a weight.
  std::size_t last_used = 0;
  for (std::size_t c = 0; c < board.codes.size(); ++c)
    if (board.codes[c].weight > 0) last_used = c;
  while (next < board.lookup.size()) board.lookup[next++] = last_used;
  return board;
}

// Builds one listing line (without its line end) in a fixed buffer.
class Line {
 public:
  void Clear() { n_ = 0; }
  void Put(char c) { buf_[n_++] = c; }
  void Put(std::string_view s) {
    std::memcpy(buf_.data() + n_, s.data(), s.size());
    n_ += s.size();
  }
  void Spaces(std::size_t count) {
    std::memset(buf_.data() + n_, ' ', count);
    n_ += count;
  }
  void PadTo(std::size_t column_count) {
    if (n_ < column_count) Spaces(column_count - n_);
  }
  // Right-aligned in a field of `width` characters.
  void Number(std::uint64_t value, std::size_t width) {
    char digits[24];
    std::size_t k = 0;
    do {
      digits[k++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    if (k < width) Spaces(width - k);
    while (k > 0) Put(digits[--k]);
  }
  void TwoDigits(unsigned value) {
    Put(static_cast<char>('0' + value / 10));
    Put(static_cast<char>('0' + value % 10));
  }
  std::size_t size() const { return n_; }
  const char* data() const { return buf_.data(); }

 private:
  std::array<char, 1024> buf_{};
  std::size_t n_ = 0;
};

void FileName(Rng& rng, Line& line) {
  const std::size_t start = line.size();
  std::string base;
  const unsigned parts = 1 + rng.Below(3);
  for (unsigned i = 0; i < parts; ++i) base += Pick(rng, kNameParts);
  if (rng.Below(2) == 0) base += std::to_string(rng.Below(1000));
  if (base.size() > 8) base.resize(8);
  line.Put(base);
  if (rng.Below(50) != 0) {
    line.Put('.');
    line.Put(Pick(rng, kExtensions));
  }
  line.PadTo(start + 12);
}

// Words up to about `target` characters; never ends in a full stop or a blank.
void Words(Rng& rng, Line& line, std::size_t target) {
  const std::size_t start = line.size();
  bool first = true;
  while (line.size() - start < target) {
    const std::string_view word = Pick(rng, kWords);
    if (!first && line.size() - start + 1 + word.size() > target + 4) break;
    if (!first) line.Put(' ');
    line.Put(word);
    first = false;
  }
}

std::uint64_t SmallSize(Rng& rng, double high) {
  const double low = 50;
  if (high <= low) return static_cast<std::uint64_t>(high);
  return static_cast<std::uint64_t>(std::exp(std::log(low) + rng.Unit() * std::log(high / low)));
}

std::uint64_t FileSize(Rng& rng) {
  if (rng.Below(200000) == 0)
    return static_cast<std::uint64_t>(
        std::exp(std::log(60000.0) + rng.Unit() * std::log(999999999.0 / 60000.0)));
  return SmallSize(rng, 60000);
}

void Date(Rng& rng, Line& line) {
  line.TwoDigits(1 + rng.Below(12));
  line.Put('-');
  line.TwoDigits(1 + rng.Below(28));
  line.Put('-');
  line.TwoDigits(85 + rng.Below(11));
}

class Output {
 public:
  explicit Output(const std::filesystem::path& path) : path_(path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) Fail("cannot create");
    buf_.reserve(kOutBuffer);
  }
  ~Output() {
    if (file_ != nullptr) std::fclose(file_);
  }
  void Write(const char* data, std::size_t n) {
    if (buf_.size() + n > kOutBuffer) Flush();
    buf_.insert(buf_.end(), data, data + n);
    written_ += n;
  }
  void Write(std::string_view s) { Write(s.data(), s.size()); }
  void Close() {
    Flush();
    if (std::fclose(file_) != 0) {
      file_ = nullptr;
      Fail("cannot write");
    }
    file_ = nullptr;
  }
  std::uint64_t written() const { return written_; }

 private:
  void Flush() {
    if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), file_) != buf_.size())
      Fail("cannot write");
    buf_.clear();
  }
  [[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "listgen_generate_board: %s %s: %s\n", what, path_.c_str(),
                 std::strerror(errno));
    std::exit(1);
  }
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  std::vector<char> buf_;
  std::uint64_t written_ = 0;
};

struct Stats {
  std::uint64_t lines = 0;
  std::uint64_t counted = 0;
  std::uint64_t ignored = 0;    // ending in "."
  std::uint64_t unmatched = 0;  // no category has the ending
};

// Picks a code with room for one more file of `size` bytes; kNoCode when none is found.
std::size_t CodeWithRoom(Rng& rng, const Board& board, std::uint64_t& size) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::size_t c = board.lookup[rng.Next() >> 48];
    const Code& code = board.codes[c];
    if (code.files >= kMaxFiles) continue;
    if (code.bytes + size > kMaxBytes) {
      const std::uint64_t room = kMaxBytes - code.bytes;
      if (room < 60) continue;
      size = SmallSize(rng, std::min<double>(60000.0, static_cast<double>(room)));
    }
    return c;
  }
  return kNoCode;
}

// What one listing line does to the tally.
struct Effect {
  enum { kCounted, kIgnored, kUnmatched } what = kUnmatched;
  std::size_t code = kNoCode;  // for kCounted
  std::uint64_t size = 0;
};

void Apply(Board& board, const Effect& effect, Stats& stats) {
  stats.lines += 1;
  switch (effect.what) {
    case Effect::kCounted:
      board.codes[effect.code].files += 1;
      board.codes[effect.code].bytes += effect.size;
      stats.counted += 1;
      break;
    case Effect::kIgnored: stats.ignored += 1; break;
    case Effect::kUnmatched: stats.unmatched += 1; break;
  }
}

enum class Kind {
  kFile,
  kContinuation,
  kUnknown,
  kLowerCase,
  kBlankAfter,
  kEmpty,
  kNoSize,
  kBareCode,
  kLong
};

Kind ChooseKind(Rng& rng) {
  const std::uint32_t r = rng.Below(1000000);
  if (r < 50000) return Kind::kContinuation;  // 5%
  if (r < 52000) return Kind::kUnknown;
  if (r < 53000) return Kind::kLowerCase;
  if (r < 54000) return Kind::kBlankAfter;
  if (r < 54500) return Kind::kEmpty;
  if (r < 54700) return Kind::kNoSize;
  if (r < 54900) return Kind::kBareCode;
  if (r < 55000) return Kind::kLong;
  return Kind::kFile;
}

// One listing line for `kind` and what it does to the tally. The accounts are only
// read here; the caller applies the effect once the line is written.
Effect MakeLine(Rng& rng, const Board& board, Kind kind, Line& line) {
  line.Clear();
  Effect effect;
  switch (kind) {
    case Kind::kContinuation:
      line.Spaces(31);
      Words(rng, line, 10 + rng.Below(35));
      line.Put('.');
      effect.what = Effect::kIgnored;
      return effect;
    case Kind::kEmpty: return effect;
    case Kind::kNoSize:    // "NAME.EXT     CODE": columns 13-21 hold no digits
    case Kind::kBareCode:  // the whole line is a code: one file of 0 bytes
    {
      std::uint64_t size = 0;
      const std::size_t c = CodeWithRoom(rng, board, size);
      if (kind == Kind::kNoSize) {
        FileName(rng, line);
        line.Put(' ');
      }
      if (c == kNoCode) {
        line.Put(board.unknown[0]);
      } else {
        line.Put(board.codes[c].text);
        effect = {Effect::kCounted, c, 0};
      }
      return effect;
    }
    default: break;
  }

  // A file line: name, size, date, description, code.
  std::uint64_t size = FileSize(rng);
  std::size_t c = kNoCode;
  std::string code;
  if (kind == Kind::kFile || kind == Kind::kLong) {
    c = CodeWithRoom(rng, board, size);
    if (c != kNoCode) {
      code = board.codes[c].text;
    } else {
      kind = Kind::kUnknown;
    }
  }
  if (kind == Kind::kUnknown) {
    code = board.unknown[rng.Below(kUnknownCodes)];
  } else if (kind == Kind::kLowerCase || kind == Kind::kBlankAfter) {
    code = board.unknown[rng.Below(kUnknownCodes)];
    if (kind == Kind::kLowerCase) {
      for (char& ch : code) ch = static_cast<char>(ch - 'A' + 'a');
    } else {
      code += ' ';
    }
  }
  FileName(rng, line);
  line.Number(size, 9);
  line.Put(' ');
  Date(rng, line);
  line.Put(' ');
  Words(rng, line, kind == Kind::kLong ? 260 + rng.Below(200) : 8 + rng.Below(38));
  line.Put(' ');
  line.Put(code);
  if (c != kNoCode) effect = {Effect::kCounted, c, size};
  return effect;
}

void WriteText(const std::filesystem::path& path, std::string_view text) {
  Output out(path);
  out.Write(text);
  out.Close();
}

bool ParseUnsigned(const char* text, std::uint64_t& value) {
  if (*text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text, &end, 10);
  return errno == 0 && *end == '\0' && *text != '-';
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t size = 0;
  std::uint64_t seed = 1;
  if (argc < 3 || argc > 4 || !ParseUnsigned(argv[2], size) ||
      (argc == 4 && !ParseUnsigned(argv[3], seed))) {
    std::fprintf(stderr, "usage: %s OUTDIR SIZE_BYTES [SEED]\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(argv[1], ec);
  const fs::path dir = fs::weakly_canonical(fs::absolute(argv[1]), ec);
  if (ec || !fs::is_directory(dir)) {
    std::fprintf(stderr, "listgen_generate_board: cannot use directory %s\n", argv[1]);
    return 1;
  }

  Rng rng(seed);
  Board board = MakeBoard(rng);

  // Category list.
  std::string cats;
  for (const Slot& slot : board.slots)
    cats += slot.dir + "," + board.codes[slot.code].text + "," + slot.description + "\r\n";
  WriteText(dir / "CATS.LST", cats);

  // Listing: a short header, the body up to the size, the end-of-file mark and a trailer
  // of lines that would count if they were read.
  Stats stats;
  Output fms(dir / "FMS.LST");
  const std::string_view header[] = {
      "                   Files available for download on this board.",
      "                        All files are checked before they are posted."};
  std::string trailer = "\x1a";
  for (int i = 0; i < 3; ++i) {
    trailer += "BEHIND.EOF       4242 01-01-90 Behind the end-of-file mark " +
               board.codes[board.lookup[static_cast<std::size_t>(i) * 20000]].text + "\r\n";
  }
  Line line;
  for (std::string_view h : header) {
    if (fms.written() + h.size() + 2 + trailer.size() > size) break;
    fms.Write(h);
    fms.Write("\r\n");
    stats.lines += 1;
    stats.ignored += 1;
  }
  for (;;) {
    const Kind kind = ChooseKind(rng);
    const Effect effect = MakeLine(rng, board, kind, line);
    if (fms.written() + line.size() + 2 + trailer.size() > size) break;
    fms.Write(line.data(), line.size());
    fms.Write("\r\n");
    Apply(board, effect, stats);
  }
  if (fms.written() + trailer.size() <= size) fms.Write(trailer);
  const std::uint64_t listing_bytes = fms.written();
  fms.Close();

  // Configuration.
  const std::string d = dir.string();
  WriteText(dir / "LISTGEN.CFG", "; listgen benchmark board, seed " + std::to_string(seed) +
                                     "\r\nWORKDIR " + d + "\r\nCATDIR " + d +
                                     "/CATS.LST\r\nFMSDIR " + d + "/FMS.LST\r\nOUTPUTFILE " + d +
                                     "/BULLETIN.TXT\r\n");

  // What the tally must come to: every slot is credited with the account of its code.
  std::string expected;
  std::uint64_t total = 0;
  for (const Slot& slot : board.slots) {
    const Code& code = board.codes[slot.code];
    if (code.files == 0) continue;
    expected += slot.dir + "\t" + std::to_string(code.files) + "\t" + std::to_string(code.bytes) +
                "\t" + slot.description + "\n";
    total += code.files;
  }
  expected += "total\t" + std::to_string(total) + "\n";
  WriteText(dir / "EXPECTED.TXT", expected);

  std::printf(
      "board in %s: FMS.LST %llu bytes, %llu lines (%llu counted, %llu ending in \".\", "
      "%llu matching no category), %d categories, seed %llu\n",
      d.c_str(), static_cast<unsigned long long>(listing_bytes),
      static_cast<unsigned long long>(stats.lines), static_cast<unsigned long long>(stats.counted),
      static_cast<unsigned long long>(stats.ignored),
      static_cast<unsigned long long>(stats.unmatched), kSlots,
      static_cast<unsigned long long>(seed));
  return 0;
}
