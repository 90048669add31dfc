// listgen_generate_shape: writes a board whose listing has one particular shape, for
// the benchmark's table of shapes.
//
//   listgen_generate_shape SHAPE OUTDIR SIZE_BYTES
//
// Files written into OUTDIR (created if missing): CATS.LST (400 categories, codes A00 to
// D99), FMS.LST (about SIZE_BYTES), LISTGEN.CFG naming both and BULLETIN.TXT by absolute
// path. The output depends only on the arguments. Shapes:
//   short-lines   5-byte lines, a code and CR LF: every line a file of 0 bytes
//   separators    sizes written 12,345 and 12E2, alternately
//   one-inexact   plain sizes, and one size 0.5 in the middle of the listing
//   shared-codes  400 categories that all carry the code of every line
//   lf-only       lines ended by LF alone: the listing is one single line
//   early-eof     an end-of-file mark as the first byte, ordinary lines behind it
//   long-lines    lines of 10 KB
//   all-skipped   every line ends in "."
//   no-match      no line ends in a code of the list
//   many-endings  every 16th line ends in a code of the list, the others in all 17,576
//                 three-letter lower-case endings in turn
// Many shapes give a category more files than a bulletin row can show; listgen then
// ends with its error report after the scan, which is what is timed and compared.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

constexpr int kCategories = 400;

std::string CodeOf(int category) {
  const int within = category % 100;
  return {static_cast<char>('A' + category / 100), static_cast<char>('0' + within / 10),
          static_cast<char>('0' + within % 10)};
}

/// An ordinary listing line: name in columns 1-12, `size` right-aligned in 13-21, a
/// date, a description of `description` characters, then `ending` and `line_end`.
std::string Line(std::uint64_t n, std::string_view size, std::size_t description,
                 std::string_view ending, std::string_view line_end = "\r\n") {
  char name[16];
  std::snprintf(name, sizeof name, "F%07llu.ZIP", static_cast<unsigned long long>(n % 10000000));
  std::string line = name;
  line.resize(12, ' ');
  line += std::string(9 - size.size(), ' ');
  line += size;
  line += " 12-22-26 ";
  for (std::size_t i = 0; i < description; ++i) line += static_cast<char>('a' + (n + i) % 26);
  line += ' ';
  line += ending;
  line += line_end;
  return line;
}

std::string PlainSize(std::uint64_t n) { return std::to_string(100 + n * 7919 % 900000); }

/// The `n`th line of `shape`, placed at `offset` of a listing of `total` bytes.
std::string ShapeLine(std::string_view shape, std::uint64_t n, std::uint64_t offset,
                      std::uint64_t total) {
  const std::string code = CodeOf(static_cast<int>(n % kCategories));
  if (shape == "short-lines") return std::string(code).append("\r\n");
  if (shape == "separators") {
    char size[16];
    if (n % 2) {
      std::snprintf(size, sizeof size, "%d,%03d", static_cast<int>(n % 1000),
                    static_cast<int>(100 + n % 900));
    } else {
      std::snprintf(size, sizeof size, "%dE2", static_cast<int>(n % 10000));
    }
    return Line(n, size, 24, code);
  }
  if (shape == "one-inexact") {
    const bool middle = offset < total / 2 && offset + 100 >= total / 2;
    return Line(n, middle ? "0.5" : PlainSize(n), 24, code);
  }
  if (shape == "shared-codes") return Line(n, PlainSize(n), 24, "UTL");
  if (shape == "lf-only") return Line(n, PlainSize(n), 24, code, "\n");
  if (shape == "long-lines") return Line(n, PlainSize(n), 10 * 1000, code);
  if (shape == "all-skipped") return Line(n, PlainSize(n), 24, std::string(code).append("."));
  if (shape == "no-match") return Line(n, PlainSize(n), 24, std::string("Z").append(code, 1));
  if (shape == "many-endings" && n % 16 != 0) {
    const std::string ending{static_cast<char>('a' + n % 26), static_cast<char>('a' + n / 26 % 26),
                             static_cast<char>('a' + n / 676 % 26)};
    return Line(n, PlainSize(n), 24, ending);
  }
  if (shape == "early-eof" || shape == "many-endings") return Line(n, PlainSize(n), 24, code);
  return {};
}

bool WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: listgen_generate_shape SHAPE OUTDIR SIZE_BYTES\n");
    return 2;
  }
  const std::string_view shape = argv[1];
  const std::filesystem::path dir = std::filesystem::absolute(argv[2]);
  const std::uint64_t total = std::strtoull(argv[3], nullptr, 10);
  if (ShapeLine(shape, 0, 0, total).empty()) {
    std::fprintf(stderr, "listgen_generate_shape: no shape called %s\n", argv[1]);
    return 2;
  }
  std::filesystem::create_directories(dir);
  std::string categories;
  for (int i = 0; i < kCategories; ++i) {
    const std::string code = shape == "shared-codes" ? "UTL" : CodeOf(i);
    categories += std::to_string(i + 1) + "," + code + ",Area " + std::to_string(i + 1) + "\r\n";
  }
  const std::string config = "CATDIR " + (dir / "CATS.LST").string() + "\r\nFMSDIR " +
                             (dir / "FMS.LST").string() + "\r\nOUTPUTFILE " +
                             (dir / "BULLETIN.TXT").string() + "\r\n";
  if (!WriteFile(dir / "CATS.LST", categories) || !WriteFile(dir / "LISTGEN.CFG", config)) {
    std::perror("listgen_generate_shape");
    return 1;
  }
  std::FILE* listing = std::fopen((dir / "FMS.LST").c_str(), "wb");
  if (listing == nullptr) {
    std::perror("listgen_generate_shape");
    return 1;
  }
  std::string block;
  if (shape == "early-eof") block += '\x1A';
  std::uint64_t written = 0;
  for (std::uint64_t n = 0; written + block.size() < total; ++n) {
    block += ShapeLine(shape, n, written + block.size(), total);
    if (block.size() >= (1u << 20)) {
      written += std::fwrite(block.data(), 1, block.size(), listing);
      block.clear();
    }
  }
  written += std::fwrite(block.data(), 1, block.size(), listing);
  if (std::fclose(listing) != 0) {
    std::perror("listgen_generate_shape");
    return 1;
  }
  return 0;
}
