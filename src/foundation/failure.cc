/*
 * Builds and throws the program's failures. Both Raise overloads first see to heap room, then
 * throw a Failure holding the number and a hash of the caller's place in the source, which Reason
 * can later put into words.
 */
#include "foundation/failure.h"

#include <string>
#include <string_view>
#include <utility>

#include "foundation/memory_reserve.h"

namespace listgen {

Failure::Failure(int number, std::uint32_t location, std::string detail)
    : std::runtime_error("listgen error " + std::to_string(number)),
      number_(number),
      location_(location),
      detail_(std::move(detail)) {}

std::string Failure::Reason() const {
  if (!detail_.empty()) return detail_;
  const ErrorEntry* entry = FindError(number_);
  return entry != nullptr ? std::string(entry->meaning) : std::string();
}

std::uint32_t LocationOf(const SourceLocation& where) {
  // FNV-1a over the file's base name and the line, so the number does not
  // depend on where the source tree was checked out.
  std::string_view file = where.file_name();
  if (auto slash = file.find_last_of("/\\"); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  std::uint32_t hash = 2166136261u;
  auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 16777619u;
  };
  for (char c : file) mix(static_cast<unsigned char>(c));
  for (std::uint_least32_t line = where.line(); line != 0; line >>= 8) {
    mix(static_cast<unsigned char>(line & 0xFF));
  }
  return hash;
}

void Raise(int number, SourceLocation where) {
  // Must come before the Failure is built, as its strings and the throw itself may need heap
  // memory.
  KeepRoomToRaise();
  throw Failure(number, LocationOf(where));
}

void Raise(int number, std::string detail, SourceLocation where) {
  KeepRoomToRaise();
  throw Failure(number, LocationOf(where), std::move(detail));
}

}  // namespace listgen
