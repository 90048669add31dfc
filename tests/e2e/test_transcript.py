#!/usr/bin/env python3
"""The plain transcript, written when stdout is not a terminal, and runs with
closed or failing standard streams.

Cases:
  pipe           stdout a pipe: the lines in order, no ESC, no BEL, valid UTF-8,
                 nothing on stderr, the bulletin written
  file           stdout a regular file: the same
  no-argument    no argument: LISTGEN.CFG of the current directory is used
  closed-stdout  stdout closed (>&-): the bulletin is written, status 0, and the
                 transcript does not end up in it
  closed-stdout-stdin  stdout and stdin closed (>&- <&-): the same
  closed-all     stdin, stdout and stderr closed: the same, and the transcript
                 did not end up in the bulletin
  stdout-full    stdout on /dev/full: the run still writes the bulletin, status 0
  broken-pipe    stdout a pipe nobody reads: no SIGPIPE death, the bulletin written
"""

import os
import shlex
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import (RUN_TIMEOUT, Result, SkipCase, TempDir, check_bulletin, check_exit,  # noqa: E402
                     check_transcript, check_transcript_safety, clean_env,
                     expected_transcript_lines, leftover_temporaries, main, run_pipe, run_shell,
                     write_board)


def check_plain(ck, result, what, expected=None):
    check_exit(ck, result, 0, what)
    ck.expect(b"\x1b" not in result.out, f"{what}: ESC in the transcript")
    ck.expect(b"\x07" not in result.out, f"{what}: BEL in the transcript")
    check_transcript_safety(ck, result.out, what)
    check_transcript(ck, result.out, expected or expected_transcript_lines(), what)
    ck.equal(result.err, b"", f"{what}: stderr")


def case_pipe(listgen, ck):
    with TempDir() as work:
        write_board(work)
        check_plain(ck, run_pipe(listgen, ["LISTGEN.CFG"], work), "pipe")
        check_bulletin(ck, os.path.join(work, "BULLETIN.TXT"))
        ck.equal(leftover_temporaries(work), [], "temporary files left")


def case_file(listgen, ck):
    with TempDir() as work:
        write_board(work)
        log = os.path.join(work, "run.log")
        with open(log, "wb") as out:
            p = subprocess.run([listgen, "LISTGEN.CFG"], cwd=work, env=clean_env(),
                               stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.PIPE,
                               timeout=RUN_TIMEOUT)
        with open(log, "rb") as f:
            check_plain(ck, Result(p.returncode, f.read(), p.stderr, False), "file")
        check_bulletin(ck, os.path.join(work, "BULLETIN.TXT"))


def case_no_argument(listgen, ck):
    with TempDir() as work:
        write_board(work)
        check_plain(ck, run_pipe(listgen, [], work), "no argument")
        check_bulletin(ck, os.path.join(work, "BULLETIN.TXT"))


def closed_case(redirections):
    def case(listgen, ck):
        with TempDir() as work:
            write_board(work)
            result = run_shell(f"exec {shlex.quote(listgen)} LISTGEN.CFG {redirections}", work)
            check_exit(ck, result, 0, f"run with {redirections}")
            bulletin = os.path.join(work, "BULLETIN.TXT")
            check_bulletin(ck, bulletin)
            if os.path.exists(bulletin):
                data = open(bulletin, "rb").read()
                ck.expect(b"Bye..." not in data and b"Checking" not in data,
                          "the transcript was written into the bulletin")
            ck.equal(sorted(os.listdir(work)), ["BULLETIN.TXT", "CATS.LST", "FMS.LST", "LISTGEN.CFG"],
                     "files in the board directory")
    return case


def case_stdout_full(listgen, ck):
    if not os.path.exists("/dev/full"):
        raise SkipCase("/dev/full missing")
    with TempDir() as work:
        write_board(work)
        with open("/dev/full", "wb") as full:
            p = subprocess.run([listgen, "LISTGEN.CFG"], cwd=work, env=clean_env(),
                               stdin=subprocess.DEVNULL, stdout=full, stderr=subprocess.PIPE,
                               timeout=RUN_TIMEOUT)
        check_exit(ck, Result(p.returncode, b"", p.stderr, False), 0, "run with stdout on /dev/full")
        check_bulletin(ck, os.path.join(work, "BULLETIN.TXT"))


def case_broken_pipe(listgen, ck):
    with TempDir() as work:
        write_board(work)
        read_end, write_end = os.pipe()
        os.close(read_end)  # nobody will ever read: every write fails with EPIPE
        try:
            p = subprocess.run([listgen, "LISTGEN.CFG"], cwd=work, env=clean_env(),
                               stdin=subprocess.DEVNULL, stdout=write_end,
                               stderr=subprocess.PIPE, timeout=RUN_TIMEOUT)
        finally:
            os.close(write_end)
        check_exit(ck, Result(p.returncode, b"", p.stderr, False), 0, "run into a broken pipe")
        check_bulletin(ck, os.path.join(work, "BULLETIN.TXT"))


if __name__ == "__main__":
    sys.exit(main({
        "pipe": case_pipe,
        "file": case_file,
        "no-argument": case_no_argument,
        "closed-stdout": closed_case(">&-"),
        "closed-stdout-stdin": closed_case(">&- <&-"),
        "closed-all": closed_case(">&- <&- 2>&-"),
        "stdout-full": case_stdout_full,
        "broken-pipe": case_broken_pipe,
    }))
