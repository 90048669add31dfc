#ifndef LISTGEN_FOUNDATION_LINK_REFUSAL_H_
#define LISTGEN_FOUNDATION_LINK_REFUSAL_H_

#include <string>

#include "foundation/failure.h"
#include "foundation/source_location.h"

namespace listgen {

/// Raises 70 for a symbolic link that a path's walk does not follow. `what`
/// names the link and where it leads; the rule that refuses it ends the
/// reason: a link of another user leads only to a file of its owner's, or,
/// where `readable_by_all_counts`, to one that every user may read.
[[noreturn]] void RaiseLinkRefused(const std::string& what, bool readable_by_all_counts,
                                   SourceLocation where = SourceLocation::current());

/// True for the failure that RaiseLinkRefused raises. A search that meets
/// such a link ends the run with it: the file is there, but not to be had.
bool IsLinkRefusal(const Failure& failure);

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_LINK_REFUSAL_H_
