#!/usr/bin/env python3
"""Terminal conventions, with a pseudo-terminal (80 x 25, raw mode) as stdout.

The program draws VT sequences only when stdout is a terminal and TERM is set,
not empty and not "dumb"; NO_COLOR set and non-empty drops the colours. The
bytes read from the pty are exactly the bytes the program wrote.

Cases:
  term-dumb       TERM=dumb on a pty: the plain transcript, byte for byte the same
                  as on a pipe; no ESC, no BEL
  term-unset      TERM unset on a pty: the same
  term-empty      TERM empty on a pty: the same
  term-xterm      TERM=xterm on a pty: CSI sequences and SGR colours are written,
                  erases use a black background, attributes are reset at the end,
                  no BEL on a successful run, nothing on stderr
  no-color        TERM=xterm NO_COLOR=1: cursor sequences but no colour at all;
                  NO_COLOR= (empty): colours as without it
  error-xterm     the error report on a pty: exactly one BEL, after the advice
  error-dumb      the error report with TERM=dumb: the transcript, no BEL
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import (CSI, TITLE_START, ADVICE, TempDir, check_bulletin, check_erase_colours,  # noqa: E402
                     check_exit, check_terminal_safety, check_transcript,
                     expected_transcript_lines, clean_env, error_report_text, main,
                     parse_sgr_params, run_pipe, run_pty, sequences, write_board)

COLOUR_CODES = set(range(30, 39)) | set(range(40, 49)) | set(range(90, 98)) | set(range(100, 108))


def board(work):
    write_board(work)
    return ["LISTGEN.CFG"]


def plain_case(term):
    def case(listgen, ck):
        with TempDir() as work:
            args = board(work)
            piped = run_pipe(listgen, args, work)
            check_exit(ck, piped, 0, "run on a pipe")
            os.unlink(os.path.join(work, "BULLETIN.TXT"))
            env = clean_env(TERM=term)
            result = run_pty(listgen, args, work, env)
            check_exit(ck, result, 0, f"run on a pty with TERM={term!r}")
            ck.expect(b"\x1b" not in result.out, f"TERM={term!r}: ESC written on the pty")
            ck.expect(b"\x07" not in result.out, f"TERM={term!r}: BEL written on the pty")
            ck.equal(result.out, piped.out, f"TERM={term!r}: pty output against the pipe transcript")
            check_transcript(ck, result.out, expected_transcript_lines(), f"TERM={term!r} output")
            ck.equal(result.err, b"", "stderr")
            check_bulletin(ck, os.path.join(work, "BULLETIN.TXT"))
    return case


def sgr_codes(data):
    codes = []
    for piece in sequences(data):
        m = CSI.match(piece)
        if m.group(2) == b"m":
            codes.append(parse_sgr_params(m.group(1).decode()))
    return codes


def check_vt_run(ck, result, what):
    text = check_terminal_safety(ck, result.out, 0, what)
    ck.expect(result.out.count(b"\x1b[") >= 10, f"{what}: hardly any CSI sequences written")
    for needle in (TITLE_START, "Configuration file used ", " Total Files... 6", "Bye..."):
        ck.expect(needle in text, f"{what}: {needle!r} not among the characters written")
    check_erase_colours(ck, result.out, what)
    ck.equal(result.err, b"", f"{what}: stderr")
    return text


def case_term_xterm(listgen, ck):
    with TempDir() as work:
        args = board(work)
        result = run_pty(listgen, args, work, clean_env(TERM="xterm"))
        check_exit(ck, result, 0, "run with TERM=xterm")
        check_vt_run(ck, result, "TERM=xterm")
        codes = sgr_codes(result.out)
        used = {c for group in codes for c in group}
        for code, colour in ((97, "bright white"), (46, "cyan background"), (96, "light cyan"),
                             (35, "magenta"), (93, "yellow"), (95, "light magenta"),
                             (37, "light grey"), (40, "black background")):
            ck.expect(code in used, f"TERM=xterm: SGR {code} ({colour}) never written")
        ck.expect(codes and codes[-1] in ([0], [39, 49], [0, 39, 49]),
                  f"TERM=xterm: the last SGR sequence should reset the attributes, got "
                  f"{codes[-1] if codes else None}")
        # Nothing is printed after the reset except cursor placement.
        tail = result.out[result.out.rfind(b"\x1b[0m"):] if b"\x1b[0m" in result.out else b""
        ck.expect(not re.search(rb"[^\x1b\[0-9;Hm]", tail.replace(b"\x1b[0m", b"")),
                  f"TERM=xterm: text after the final reset: {tail!r}")
        check_bulletin(ck, os.path.join(work, "BULLETIN.TXT"))


def case_no_color(listgen, ck):
    """NO_COLOR set and not empty drops the colours but not the VT screen;
    an empty NO_COLOR counts as unset."""
    for value, coloured_expected in (("1", False), ("", True)):
        what = f"NO_COLOR={value!r}"
        with TempDir() as work:
            args = board(work)
            result = run_pty(listgen, args, work, clean_env(TERM="xterm", NO_COLOR=value))
            check_exit(ck, result, 0, f"run with {what}")
            check_vt_run(ck, result, what)
            coloured = [group for group in sgr_codes(result.out) if set(group) & COLOUR_CODES]
            ck.equal(bool(coloured), coloured_expected, f"{what}: colour sequences written")
            ck.expect(re.search(rb"\x1b\[\d+;\d+H", result.out) is not None,
                      f"{what}: no cursor placement written (still a VT screen)")


def missing_config_line(work):
    """What stderr says when NOSUCH.CFG is not in `work`."""
    return f"listgen: NOSUCH.CFG: file not found in {os.path.realpath(work)}: error 53 (FILE NOT ACCESSABLE)\n"


def case_error_xterm(listgen, ck):
    with TempDir() as work:
        result = run_pty(listgen, ["NOSUCH.CFG"], work, clean_env(TERM="xterm"))
        check_exit(ck, result, 53, "missing configuration on a pty")
        text = check_terminal_safety(ck, result.out, 1, "error report")
        ck.equal(result.out.count(b"\x07"), 1, "BEL bytes in the error report")
        ck.expect("ERROR 53, FILE NOT ACCESSABLE " in text, f"error line not shown: {text!r}")
        bel = result.out.find(b"\x07")
        ck.expect(bel > result.out.find(ADVICE.encode()) > 0,
                  "the BEL should follow the advice line")
        ck.equal(result.err.decode(), missing_config_line(work), "stderr")
        ck.equal(os.listdir(work), [], "files created")


def case_error_dumb(listgen, ck):
    with TempDir() as work:
        result = run_pty(listgen, ["NOSUCH.CFG"], work, clean_env(TERM="dumb"))
        check_exit(ck, result, 53, "missing configuration with TERM=dumb")
        ck.equal(result.out, error_report_text(53, "FILE NOT ACCESSABLE").encode(),
                 "transcript of the error report")
        ck.equal(result.err.decode(), missing_config_line(work), "stderr")


if __name__ == "__main__":
    sys.exit(main({
        "term-dumb": plain_case("dumb"),
        "term-unset": plain_case(None),
        "term-empty": plain_case(""),
        "term-xterm": case_term_xterm,
        "no-color": case_no_color,
        "error-xterm": case_error_xterm,
        "error-dumb": case_error_dumb,
    }))
