#include "foundation/text_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_input_file.h"

namespace listgen {
namespace {

/// Every line that ReadLine gives for `bytes`, read through a buffer of
/// `buffer_size` bytes.
std::vector<std::string> LinesOf(const std::string& bytes, std::size_t buffer_size) {
  testing::MemoryInputFile file(bytes);
  TextReader reader(file, buffer_size);
  std::vector<std::string> lines;
  while (!reader.AtEndOfData()) lines.push_back(reader.ReadLine());
  return lines;
}

// The LF that a CR takes may be the first byte of the next buffer, or all of
// it. Every buffer size cuts the data at every place once.
TEST(TextReader, LinesAreCutTheSameWhereverTheBufferEnds) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\r\r\nB", {"A", "", "B"}},            // a CR takes only one LF
      {"A\n\nB\r\n\nC\r", {"A\n\nB", "\nC"}},  // a lone LF is ordinary
      {"A\r\n\x1A"
       "B\r\n",
       {"A"}},               // the mark ends the data
      {"A\x1A\r\n", {"A"}},  // and the line at it
      {"\r\n\r\n", {"", ""}},
  };
  for (const Case& c : cases) {
    for (std::size_t buffer_size = 1; buffer_size <= c.bytes.size() + 1; ++buffer_size) {
      SCOPED_TRACE(::testing::PrintToString(c.bytes) + ", buffer " + std::to_string(buffer_size));
      EXPECT_EQ(LinesOf(c.bytes, buffer_size), c.lines);
    }
  }
}

}  // namespace
}  // namespace listgen
