#ifndef LISTGEN_FOUNDATION_NUMBER_TEXT_H_
#define LISTGEN_FOUNDATION_NUMBER_TEXT_H_

#include <string>

namespace listgen {

/// A whole number as the console and the bulletin show it: a space (or "-")
/// and its digits, no separators, no decimal point: 1246 gives " 1246".
std::string NumberText(double value);

/// The decimal digits of a whole magnitude, without sign or separators:
/// 1246 gives "1246", -7 gives "7".
std::string WholeDigits(double value);

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_NUMBER_TEXT_H_
