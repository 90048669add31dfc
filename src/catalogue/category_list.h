#ifndef LISTGEN_CATALOGUE_CATEGORY_LIST_H_
#define LISTGEN_CATALOGUE_CATEGORY_LIST_H_

#include <string>

#include "foundation/text_reader.h"
#include "model/run_state.h"

namespace listgen {

/// Reads one comma- or line-separated field of the category list. Raises 62
/// when no data is left, 14 for a field longer than the program holds.
std::string ReadField(TextReader& reader);

/// Closes the configuration file, reads the category list into slots 1 to
/// CategoryCount (three fields a record) and prints the count line.
void ReadCategoryList(RunState& state);

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_CATEGORY_LIST_H_
