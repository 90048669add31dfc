/*
 * Puts a failure's line together in the caller's buffer, piece by piece through one bounded
 * append, so the returned view lives only as long as that buffer.
 */
#include "foundation/last_resort_line.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

#include "foundation/error_table.h"

namespace listgen {

std::string_view LastResortLine(int number, std::span<char, kLastResortLineRoom> room) {
  std::size_t used = 0;
  auto put = [&](std::string_view text) {
    // Text that does not fit is cut, with one byte kept for the line end: after 150 bytes at most
    // 9 more go in.
    const std::size_t size = std::min(text.size(), room.size() - 1 - used);
    std::memcpy(room.data() + used, text.data(), size);
    used += size;
  };
  char digits[16];
  const char* digits_end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
  const ErrorEntry* entry = FindError(number);
  put("listgen: ");
  if (entry != nullptr) {
    put(entry->meaning);
    put(": ");
  }
  put("error ");
  put(std::string_view(digits, static_cast<std::size_t>(digits_end - digits)));
  if (entry != nullptr && !entry->message.empty()) {
    put(" (");
    put(entry->message);
    put(")");
  }
  room[used++] = '\n';
  return {room.data(), used};
}

}  // namespace listgen
