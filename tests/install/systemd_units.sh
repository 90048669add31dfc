#!/usr/bin/env bash
# The systemd units of examples/ are sound: systemd-analyze verify finds
# nothing in either (the service's ExecStart pointed at the built program,
# which verify wants to find). The service's command, with its environment
# and working directory moved into a folder of this test, writes the
# bulletin of the example board kept as a DOS board keeps it, as the board's
# user, inside what ReadWritePaths= leaves writable; and every system call
# of such runs lies in its SystemCallFilter= set (where strace is there to
# list them).
#
#   systemd_units.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/common.sh"

service="$source_dir/examples/listgen.service"
timer="$source_dir/examples/listgen.timer"
[ -s "$service" ] && [ -s "$timer" ] || fail "examples/ lacks listgen.service or listgen.timer"

# setting FILE KEY: the value of the last KEY= line of FILE.
setting() { sed -n "s/^$2=//p" "$1" | tail -n 1; }

exec_start=$(setting "$service" ExecStart)
[ "$exec_start" = "/usr/bin/listgen --strict LISTGEN.CFG" ] ||
  fail "the service runs '$exec_start', not the package's program with --strict"
[ "$(setting "$timer" Persistent)" = true ] || fail "the timer does not catch up a missed night"

# --- systemd-analyze verify ----------------------------------------------
if ! command -v systemd-analyze > /dev/null; then
  skip "systemd-analyze is not installed (Debian package systemd): the units are not verified"
fi
units="$work/units"
mkdir -p "$units" "$work/man/man1"
sed "s|^ExecStart=/usr/bin/listgen |ExecStart=$build_dir/listgen |" "$service" > "$units/listgen.service"
cp "$timer" "$units/listgen.timer"
# Documentation=man:listgen(1): verify asks man for the page.
cp "$source_dir/man/listgen.1" "$work/man/man1/"
status=0
(cd "$units" && MANPATH="$work/man" systemd-analyze verify ./listgen.service ./listgen.timer) \
  > "$work/verify.txt" 2>&1 || status=$?
if [ "$status" -ne 0 ] || [ -s "$work/verify.txt" ]; then
  cat "$work/verify.txt" >&2
  fail "systemd-analyze verify finds fault with the units (status $status)"
fi

# --- the service's command on the example board --------------------------
board_root="$work/dos"
dos_board "$board_root"
bin=$(board_user_program "$build_dir/listgen")
moved() { sed "s|/srv/dos|$board_root|g" <<< "$1"; }
directory=$(moved "$(setting "$service" WorkingDirectory)")
writable=$(moved "$(setting "$service" ReadWritePaths)")
read -r -a environment <<< "$(moved "$(setting "$service" Environment)")"
read -r -a command <<< "$exec_start"
command[0]="$bin/listgen"
run_service() {
  (cd "$directory" && as_board_user "$board_root" env -i "${environment[@]}" "$@")
}
status=0
run_service "${command[@]}" > "$work/journal.txt" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$work/journal.txt" >&2; fail "the service's command exited $status"; }
bulletin=$(find "$board_root" -name BULLETIN.TXT)
[ -n "$bulletin" ] || fail "the service's command wrote no bulletin"
check_bulletin "$bulletin" "$board_root/rbbs"
case $(dirname "$bulletin")/ in
  "$writable"/*) ;;
  *) fail "the bulletin $bulletin lies outside ReadWritePaths=$writable" ;;
esac

# --- the system calls against SystemCallFilter= --------------------------
if [ "${LISTGEN_SANITIZED:-OFF}" = ON ]; then
  # The sanitizer runtime makes calls of its own and refuses to run traced.
  echo "a sanitized build: its system calls are not the program's, so not checked"
  echo "PASS: the units verify and the service writes the bulletin"
  exit 0
fi
if ! command -v strace > /dev/null; then
  missing strace "that the service's system call filter lets the run work"
  echo "PASS: the units verify and the service writes the bulletin"
  exit 0
fi
filter=$(setting "$service" SystemCallFilter)
systemd-analyze syscall-filter > "$work/sets.txt" 2> /dev/null
# expand SET: the calls of a set, the sets it names expanded in turn.
expand() {
  awk -v set="$1" '/^@/ { name = $1; next } NF && $1 !~ /^#/ { print name, $1 }' "$work/sets.txt" |
    awk -v want="$1" '
      { members[$1] = members[$1] " " $2 }
      function walk(set,   list, n, i) {
        if (seen[set]++) return
        n = split(members[set], list, " ")
        for (i = 1; i <= n; i++) if (list[i] ~ /^@/) walk(list[i]); else print list[i]
      }
      END { walk(want) }'
}
expand "$filter" | sort -u > "$work/allowed.txt"
[ -s "$work/allowed.txt" ] || fail "the set $filter holds no call"
for arguments in "" "--check"; do
  trace="$board_root/trace${arguments}.txt"
  run_service strace -f -qq -o "$trace" "${command[0]}" $arguments "${command[@]:1}" \
    > /dev/null 2>&1 || fail "the service's command failed under strace ($arguments)"
  sed -E 's/^[0-9]+ +//; s/\(.*//' "$trace" | grep -E '^[a-z_0-9]+$' | sort -u > "$work/calls.txt"
  outside=$(comm -23 "$work/calls.txt" "$work/allowed.txt" | tr '\n' ' ')
  [ -z "$outside" ] || fail "calls outside SystemCallFilter=$filter ($arguments): $outside"
done
echo "PASS: the units verify, and the service writes the bulletin within its sandbox's calls"
