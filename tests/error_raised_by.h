#ifndef LISTGEN_TESTS_ERROR_RAISED_BY_H_
#define LISTGEN_TESTS_ERROR_RAISED_BY_H_

#include <string>

#include "foundation/failure.h"

namespace listgen::testing {

/// The error number `call` raises, or 0 when it returns normally. Any other
/// exception passes through: a test reports it, a fuzz target crashes on it.
template <typename Call>
int ErrorRaisedBy(Call&& call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure.number();
  }
  return 0;
}

/// The reason `call` raises, or "" when it returns normally.
template <typename Call>
std::string ReasonRaisedBy(Call&& call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure.detail();
  }
  return {};
}

}  // namespace listgen::testing

#endif  // LISTGEN_TESTS_ERROR_RAISED_BY_H_
