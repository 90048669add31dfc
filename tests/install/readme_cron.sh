#!/usr/bin/env bash
# The README's cron job runs as it stands: its lines are taken from the code
# block under "### cron on Linux", its variables set as cron sets them, its
# paths moved into a folder of this test, and its command run as the board's
# user on the example board kept as a DOS board keeps it. The job writes the
# bulletin and the transcript and nothing on stderr; without its
# LISTGEN_DRIVE_C line it fails and writes no bulletin.
#
#   readme_cron.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/common.sh"

readme="$source_dir/README.md"
awk '$0 == "### cron on Linux" { seen = 1; next }
     seen && /^```/ { if (inside) exit; inside = 1; next }
     inside && !/^#/ && NF { print }' "$readme" > "$work/crontab"
[ -s "$work/crontab" ] || fail "README.md has no cron block under '### cron on Linux'"

# The lines: variables (NAME=value) and one job, in the /etc/cron.d form:
# five time fields, the user, the command.
grep -E '^[A-Z_]+=' "$work/crontab" > "$work/variables" || true
grep -Ev '^[A-Z_]+=' "$work/crontab" > "$work/jobs"
[ "$(wc -l < "$work/jobs")" -eq 1 ] || fail "the cron block holds $(wc -l < "$work/jobs") jobs, not one"
job=$(cat "$work/jobs")
read -r -a fields <<< "$job"
[ "${fields[5]:-}" != root ] || fail "the cron job runs as root, not as the board's user: $job"
grep -qx 'LISTGEN_DRIVE_C=/srv/dos' "$work/variables" ||
  fail "the cron block does not set LISTGEN_DRIVE_C=/srv/dos for its DOS configuration"
command=$(awk '{ $1 = $2 = $3 = $4 = $5 = $6 = ""; sub(/^ +/, ""); print }' <<< "$job")
case $command in
  *"listgen "*) ;;
  *) fail "the cron job does not run listgen: $job" ;;
esac

# The host's /srv/dos is this test's folder; cron's PATH, with the program in front.
board_root="$work/dos"
dos_board "$board_root"
bin=$(board_user_program "$build_dir/listgen")
moved() { sed "s|/srv/dos|$board_root|g" <<< "$1"; }
run_job() {
  local -a environment=(PATH="$bin:/usr/bin:/bin" SHELL=/bin/sh HOME="$board_root")
  local line
  while IFS= read -r line; do
    environment+=("$(moved "$line")")
  done < "$1"
  as_board_user "$board_root" env -i "${environment[@]}" /bin/sh -c "$(moved "$command")"
}

status=0
run_job "$work/variables" > "$work/stdout" 2> "$work/stderr" || status=$?
[ "$status" -eq 0 ] || fail "the README's cron job exited $status: $(cat "$work/stderr")"
[ ! -s "$work/stderr" ] || fail "the cron job wrote to stderr, which cron mails: $(cat "$work/stderr")"
board="$board_root/rbbs"
check_bulletin "$board/BULLETIN.TXT" "$board"
log=$(moved "$(grep -o '>[^ ]*$' <<< "$command" | tr -d '>')")
case $log in /*) ;; *) log="$board/$log" ;; esac
[ -s "$log" ] || fail "the job's transcript $log is empty or missing"
[ "$(tail -n 1 "$log")" = "Bye..." ] || fail "the transcript $log does not end in Bye..."

rm "$board/BULLETIN.TXT"
grep -v '^LISTGEN_DRIVE_C=' "$work/variables" > "$work/without-drive" || true
status=0
run_job "$work/without-drive" > /dev/null 2> "$work/stderr" || status=$?
[ "$status" -ne 0 ] || fail "without LISTGEN_DRIVE_C the DOS configuration still gave status 0"
[ ! -e "$board/BULLETIN.TXT" ] || fail "without LISTGEN_DRIVE_C a bulletin was written"
echo "PASS: the README's cron job wrote the bulletin as the board's user"
