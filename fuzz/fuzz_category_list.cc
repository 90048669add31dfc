// Category lists of any content. Fields must come out the same whatever the
// buffer and read sizes, every field must use up input (or the list never
// ends), and the table must hold the fields three by three.

#include <string>

#include "catalogue/category_list.h"
#include "fuzz_support.h"

namespace {

using namespace listgen;
using namespace listgen::fuzz;

constexpr char kListName[] = "CATS.LST";

struct FieldRun {
  std::vector<std::string> fields;
  int failure = 0;  ///< what ended the reading: 62 at the end of the data
};

/// Reads fields until the reader raises. A field read takes at least one
/// byte, so more fields than bytes mean a read that never ends.
FieldRun ReadAllFields(std::string_view list, std::size_t buffer, std::size_t chunk) {
  MemoryInputFile input(std::string(list), chunk);
  TextReader reader(input, buffer);
  FieldRun run;
  for (;;) {
    std::string field;
    run.failure = ErrorRaisedBy([&] { field = ReadField(reader); });
    if (run.failure != 0) break;
    run.fields.push_back(std::move(field));
    Require(run.fields.size() <= list.size(), "ReadField returns fields without reading");
  }
  Require(run.failure == kInputPastEnd || run.failure == kOutOfStringSpace,
          "field reading ended with an unexpected error");
  return run;
}

/// The code field of record `record` (from 1).
const std::string& CodeOf(const std::vector<std::string>& fields, std::int64_t record) {
  return fields[static_cast<std::size_t>(record - 1) * 3 + 1];
}

bool IsEmpty(const Category& slot) {
  return slot.DirNumber.empty() && slot.CategoryCode.empty() && slot.Description.empty();
}

/// Requires each slot to hold its record's fields, or nothing when the record
/// was skipped (its code holds a comma) or never completed.
void RequireRecordsInSlots(const CategoryTable& table, const std::vector<std::string>& fields,
                           std::int64_t complete_records) {
  Require(IsEmpty(table[0]), "slot 0 is used");
  for (std::int64_t slot = 1; slot <= CategoryTable::kLastSlot; ++slot) {
    const Category& category = table[slot];
    if (slot > complete_records) {
      Require(IsEmpty(category), "a slot past the records is filled");
      continue;
    }
    const std::size_t first = static_cast<std::size_t>(slot - 1) * 3;
    const std::string& code = CodeOf(fields, slot);
    if (code.find(',') != std::string::npos) {
      Require(IsEmpty(category), "a record whose code holds a comma is stored");
    } else {
      Require(category.DirNumber == fields[first] && category.CategoryCode == code &&
                  category.Description == fields[first + 2],
              "a slot does not hold its record");
    }
  }
}

/// The whole phase over the list, checked against the fields read on their own.
void CheckCategoryList(std::string_view list, std::size_t chunk, const FieldRun& expected) {
  MemoryRun run;
  run.state.settings.CATDIR = kListName;
  run.files.Add(kListName, list, chunk);
  const int failure = ErrorRaisedBy([&] { ReadCategoryList(run.state); });
  RequireAllowedFailure(failure, {kInputPastEnd, kSubscriptOutOfRange, kOutOfStringSpace},
                        "ReadCategoryList");
  if (failure == kOutOfStringSpace) return;

  const std::int64_t count = run.state.CategoryCount;
  const std::size_t fields_read = expected.fields.size();
  const std::size_t fields_counted = static_cast<std::size_t>(count) * 3;
  std::int64_t complete = count;
  if (failure == 0) {
    Require(fields_read == fields_counted, "the records do not use up the fields");
    Require(run.state.console.RowText(1).starts_with(
                "Number of Categories to process .................: " + std::to_string(count)),
            "the count line does not show the count");
  } else if (failure == kInputPastEnd) {
    Require(fields_read < fields_counted && fields_read + 3 >= fields_counted,
            "error 62 outside the last record");
    complete = count - 1;
  } else {
    // Records past slot 400 whose codes hold a comma are skipped; the first
    // one to be stored fails.
    Require(count > CategoryTable::kLastSlot && fields_read >= fields_counted,
            "error 9 before a record past slot 400 was complete");
    for (std::int64_t record = CategoryTable::kLastSlot + 1; record <= count; ++record) {
      const bool stored = CodeOf(expected.fields, record).find(',') == std::string::npos;
      Require(stored == (record == count), "error 9 not at the first record stored past slot 400");
    }
    complete = CategoryTable::kLastSlot;
  }
  RequireRecordsInSlots(run.state.table, expected.fields, complete);
  Require(failure != 0 || run.state.input == nullptr, "the list is left open");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto& [buffer, chunk, list] = TextFileInput(input);

  const FieldRun whole = ReadAllFields(list, TextReader::kBufferSize, SIZE_MAX);
  const FieldRun pieces = ReadAllFields(list, buffer, chunk);
  Require(pieces.fields == whole.fields && pieces.failure == whole.failure,
          "the buffer size changes the fields");
  CheckCategoryList(list, chunk, whole);
  return 0;
}
