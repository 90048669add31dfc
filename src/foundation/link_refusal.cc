/*
 * Raising a refused link and recognising one hang on a single shared text: kRule goes into the
 * reason, and the test searches a failure's detail for those same words.
 */
#include "foundation/link_refusal.h"

#include <string>

namespace listgen {
namespace {

constexpr char kRule[] = "; a link of another user is followed only to a file of its own";
constexpr char kOrReadableByAll[] = ", or to one that every user may read";

}  // namespace

void RaiseLinkRefused(const std::string& what, bool readable_by_all_counts, SourceLocation where) {
  Raise(kPermissionDenied, what + kRule + (readable_by_all_counts ? kOrReadableByAll : ""), where);
}

bool IsLinkRefusal(const Failure& failure) {
  return failure.number() == kPermissionDenied && failure.detail().find(kRule) != std::string::npos;
}

}  // namespace listgen
