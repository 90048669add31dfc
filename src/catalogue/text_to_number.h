#ifndef LISTGEN_CATALOGUE_TEXT_TO_NUMBER_H_
#define LISTGEN_CATALOGUE_TEXT_TO_NUMBER_H_

#include <string_view>

namespace listgen {

/// The number a text starts with. Leading spaces, tabs and line feeds are
/// skipped; then an optional sign, digits with at most one decimal point and
/// an optional exponent (E, e, D or d, a sign, digits). "&H", "&O", "&Q",
/// "&B" and "&" with digits give a signed 16-bit constant (0 when it does not
/// fit). Reading stops at the first character that does not fit; a text
/// without digits gives 0. A value beyond the range of a double raises 6.
double TextToNumber(std::string_view text);

/// TextToNumber for the common size field, spaces then digits, read without
/// a general conversion; any other form takes the full grammar.
double SizeFieldToNumber(std::string_view field);

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_TEXT_TO_NUMBER_H_
