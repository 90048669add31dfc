#!/usr/bin/env bash
# `cpack -G DEB` builds a Debian package whose fields are right, whose
# program is stripped, and whose unpacked program writes the example board's
# bulletin; lintian, when installed, reports no error. Where the build is made
# as Debian builds a package (LISTGEN_DEBIAN_BUILD=1: GCC, optimised, the
# hardening flags), it also reports no warning and no hardening tag, even
# with every tag shown (-EvIL +pedantic). A sanitizer or Debug build lacks
# the flags on purpose, and clang leaves snprintf unchecked, so there lintian
# only lists what it finds.
#
#   deb_package.sh BUILD_DIR SOURCE_DIR
#     (CPACK: the cpack to use; LISTGEN_VERSION: the project's version)
. "$(dirname "$0")/common.sh"

command -v dpkg-deb > /dev/null || skip "dpkg-deb is not installed"
cpack=${CPACK:-cpack}
command -v "$cpack" > /dev/null || skip "cpack is not installed"

# make_package OUT [VARIABLE=value...]: the package made into OUT, a
# directory of this test's own so that parallel runs do not clash, with
# DEBFULLNAME and DEBEMAIL as the assignments set them; prints its path.
make_package() {
  local out=$1
  shift
  (cd "$build_dir" && env -u DEBFULLNAME -u DEBEMAIL "$@" "$cpack" -G DEB -B "$out") \
    > "$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    fail "cpack -G DEB failed"
  }
  shopt -s nullglob
  local debs=("$out"/*.deb)
  [ ${#debs[@]} -eq 1 ] || fail "expected one .deb in $out, found ${#debs[@]}"
  echo "${debs[0]}"
}
deb=$(make_package "$work/out")

field() { dpkg-deb -f "${2:-$deb}" "$1"; }
[ "$(field Package)" = listgen ] || fail "Package is '$(field Package)'"
if [ -n "${LISTGEN_VERSION:-}" ]; then
  [ "$(field Version)" = "$LISTGEN_VERSION" ] ||
    fail "Version is '$(field Version)', not $LISTGEN_VERSION"
fi
arch=$(field Architecture)
if command -v dpkg > /dev/null; then
  [ "$arch" = "$(dpkg --print-architecture)" ] ||
    fail "Architecture is '$arch', not $(dpkg --print-architecture)"
else
  [ -n "$arch" ] || fail "no Architecture"
fi
depends=$(field Depends)
echo "$depends" | grep -Eq '(^|, )libc6( |,|$)' || fail "Depends '$depends' does not name libc6"
if grep -q 'CPACK_DEBIAN_PACKAGE_SHLIBDEPS "ON"' "$build_dir/CPackConfig.cmake"; then
  # Computed by dpkg-shlibdeps from the binary, so it carries library versions.
  echo "$depends" | grep -Eq 'libc6 \(>= [0-9]' ||
    fail "Depends '$depends' has no libc6 version: dpkg-shlibdeps was not used"
fi
# Without DEBFULLNAME and DEBEMAIL the Maintainer is the CMake variable's.
maintainer=$(sed -n 's/^LISTGEN_MAINTAINER:STRING=//p' "$build_dir/CMakeCache.txt")
[ -n "$maintainer" ] || fail "no LISTGEN_MAINTAINER in $build_dir/CMakeCache.txt"
[ "$(field Maintainer)" = "$maintainer" ] ||
  fail "Maintainer is '$(field Maintainer)', not LISTGEN_MAINTAINER '$maintainer'"
echo "$maintainer" | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+\.[a-z]+>$' ||
  fail "Maintainer '$maintainer' is not 'Name <address>'"
# The project owns no domain: its default names none that anyone may own.
default=$(sed -n 's/^set(LISTGEN_MAINTAINER "\(.*\)"$/\1/p' "$source_dir/cmake/Packaging.cmake")
echo "$default" | grep -Eq '^[^<>]+ <[^<>@ ]+@([^<>@ ]+\.)?invalid>$' ||
  fail "the default Maintainer '$default' is not at a .invalid domain, which nobody owns"

# DEBFULLNAME and DEBEMAIL, as Debian's tools take them, decide it when set.
# Each case: the assignments | the Maintainer they give.
cases=(
  "|$maintainer"
  "DEBFULLNAME=Ann Sysop;DEBEMAIL=ann@board.example.net|Ann Sysop <ann@board.example.net>"
  "DEBEMAIL=Ann Sysop <ann@board.example.net>|Ann Sysop <ann@board.example.net>"
  "DEBEMAIL=ann@board.example.net|$maintainer"
  "DEBFULLNAME=Ann Sysop|$maintainer"
  "DEBFULLNAME=Ann Sysop;DEBEMAIL=|$maintainer"
)
for case in "${cases[@]}"; do
  IFS=';' read -r -a assignments <<< "${case%%|*}"
  resolved=$(env -u DEBFULLNAME -u DEBEMAIL "${assignments[@]}" "${CMAKE:-cmake}" \
    -DLISTGEN_RESOLVE_MAINTAINER=1 -DCPACK_LISTGEN_MAINTAINER="$maintainer" \
    -P "$source_dir/cmake/maintainer.cmake" 2>&1)
  [ "$resolved" = "${case#*|}" ] ||
    fail "with '${case%%|*}' the Maintainer is '$resolved', not '${case#*|}'"
done
# The package, its changelog's signature and its copyright's contact agree.
signed=$(make_package "$work/signed" "DEBFULLNAME=Ann Sysop" "DEBEMAIL=ann@board.example.net")
[ "$(field Maintainer "$signed")" = "Ann Sysop <ann@board.example.net>" ] ||
  fail "with DEBFULLNAME and DEBEMAIL the Maintainer is '$(field Maintainer "$signed")'"
dpkg-deb -x "$signed" "$work/signed/root"
grep -qx 'Upstream-Contact: Ann Sysop <ann@board.example.net>' \
  "$work/signed/root/usr/share/doc/listgen/copyright" ||
  fail "the copyright's contact is not the Maintainer from DEBFULLNAME and DEBEMAIL"
changelog="$work/signed/root/usr/share/doc/listgen/changelog"
[ -f "$changelog.gz" ] && gzip -dc "$changelog.gz" > "$changelog"
grep -q '^ -- Ann Sysop <ann@board.example.net>  ' "$changelog" ||
  fail "the changelog is not signed by the Maintainer from DEBFULLNAME and DEBEMAIL"
description=$(field Description)
[ "$(echo "$description" | wc -l)" -ge 2 ] || fail "the Description has no long part"

root="$work/root"
dpkg-deb -x "$deb" "$root"
[ -x "$root/usr/bin/listgen" ] || fail "the package has no usr/bin/listgen"
check_stripped "$root/usr/bin/listgen"
# Debian packages carry their manual pages compressed.
if command -v gzip > /dev/null; then
  check_man_page "$root/usr/share/man/man1/listgen.1.gz"
else
  check_man_page "$root/usr/share/man/man1/listgen.1"
fi
[ -f "$root/usr/share/doc/listgen/copyright" ] || fail "the package has no copyright file"
check_documents "$root/usr/share/doc/listgen" "$root/usr/bin/listgen"
run_board "$root/usr/bin/listgen" "$work/run"

# The package's own overrides, each with the reason it is there.
overrides="$root/usr/share/lintian/overrides/listgen"
[ -f "$overrides" ] || fail "the package has no lintian overrides"
awk '/^#/ { reason = 1; next } /^$/ { reason = 0; next }
     !reason { print "override without a comment above it: " $0; bad = 1 }
     END { exit bad }' "$overrides" || fail "every lintian override must say why"

if command -v lintian > /dev/null; then
  lintian -EvIL +pedantic "$deb" > "$work/lintian.txt" 2>&1 || true
  cat "$work/lintian.txt"
  if grep -q '^E: ' "$work/lintian.txt"; then
    fail "lintian reports errors"
  fi
  if [ "${LISTGEN_DEBIAN_BUILD:-0}" = 1 ]; then
    if grep -q '^W: ' "$work/lintian.txt"; then
      fail "lintian reports warnings"
    fi
    if grep -q ' hardening-' "$work/lintian.txt"; then
      fail "lintian finds the program built without a hardening flag"
    fi
  else
    echo "not built as Debian builds a package: only lintian's errors count"
  fi
else
  missing lintian "the package's lint"
fi
echo "PASS: $(basename "$deb")"
