#include "foundation/link_refusal.h"

#include <string>

namespace listgen {
namespace {

constexpr char kRule[] = "; a link of another user is followed only to a file of its own";

}  // namespace

void RaiseLinkRefused(const std::string& what, SourceLocation where) {
  Raise(kPermissionDenied, what + kRule, where);
}

bool IsLinkRefusal(const Failure& failure) {
  return failure.number() == kPermissionDenied && failure.detail().find(kRule) != std::string::npos;
}

}  // namespace listgen
