#!/usr/bin/env python3
"""What listgen writes to standard error, and what it does not change.

Cases:
  broken-boards   a table of boards with a likely mistake or a failure: each
                  gives its stderr lines (warnings first, the failure last),
                  while the transcript, the bulletin and the exit status are
                  what they are without the error stream
  good-board      a good board writes nothing to stderr
  help-version    exactly --help and --version print to stdout, exit 0 and
                  touch no file; -h, /? and --help with a second word do not
  killed-run      a run killed while it waits to write its bulletin (a named
                  pipe whose reader reads nothing) leaves in its log every line
                  drawn before, each one complete
"""

import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import (ADVICE, CATEGORIES, FILES, OLD_BULLETIN, SkipCase, TempDir,  # noqa: E402
                     cats_bytes, cfg_bytes, check_bulletin, check_exit, check_transcript,
                     clean_env, entry_failure_text, error_report_text, expected_transcript_lines,
                     fms_bytes, glyphs, leftover_temporaries, main, read, run_pipe, stderr_lines,
                     write)

LF_HINT = ("its lines end in LF alone, so it reads as one single line; convert it to CR LF "
           "with: sed -i 's/$/\\r/' {path}")
WARN = "listgen: warning: "


def cfg_lines(*lines):
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


GOOD_CFG = ["CATDIR CATS.LST", "FMSDIR FMS.LST", "OUTPUTFILE BULLETIN.TXT"]


class Board:
    """One row of the table: the files of the board, the expected outcome."""

    def __init__(self, name, rc, stderr, cfg=None, cats=None, fms=None, setup=None,
                 categories=CATEGORIES, files=FILES, screen=None, args=("LISTGEN.CFG",)):
        self.name, self.rc, self.stderr = name, rc, stderr
        self.cfg = cfg_lines(*GOOD_CFG) if cfg is None else cfg
        self.cats = cats_bytes() if cats is None else cats
        self.fms = fms_bytes() if fms is None else fms
        self.setup, self.categories, self.files = setup, categories, files
        self.screen, self.args = screen, list(args)


def dirs(n):
    return [(str(i), f"C{i:02d}", f"Category {i}") for i in range(1, n + 1)]


def huge_total_files(size, count):
    return [(f"BIG{i}.ZIP", size, "GAM") for i in range(count)]


BOARDS = [
    # Likely mistakes: the run goes on, the warnings tell.
    Board("config-with-bom", 0, [WARN + "LISTGEN.CFG: starts with a UTF-8 byte-order mark, which "
                                 "hides the key of its first line; save it without the mark"],
          cfg=b"\xef\xbb\xbf; board\r\n" + cfg_lines(*GOOD_CFG)),
    Board("key-after-blanks", 0, [WARN + 'LISTGEN.CFG line 4: "  WORKDIR ." sets nothing: a key '
                                  "must start its line, with no blank before it"],
          cfg=cfg_lines(*GOOD_CFG, "  WORKDIR .")),
    Board("near-miss-key", 0, [WARN + 'LISTGEN.CFG line 1: "Work_Dir" sets nothing: the key is '
                               "spelt WORKDIR"],
          cfg=cfg_lines("Work_Dir .", *GOOD_CFG)),
    Board("key-then-equals", 0, [WARN + 'LISTGEN.CFG line 1: WORKDIR is followed by "=", which '
                                 "becomes part of its value (write the value after a space)"],
          cfg=cfg_lines("WORKDIR=.", *GOOD_CFG)),
    Board("key-then-tab", 0, [WARN + "LISTGEN.CFG line 1: WORKDIR is followed by a tab, which "
                              "stays part of its value (separate key and value by spaces)"],
          cfg=cfg_lines("WORKDIR\t.", *GOOD_CFG)),
    Board("key-run-on", 0, [WARN + 'LISTGEN.CFG line 1: "WORKDIRS" is read as the key WORKDIR '
                            'followed by the value "S ." (write the value after a space)'],
          cfg=cfg_lines("WorkDirs .", *GOOD_CFG)),
    Board("comment-in-value", 0, [WARN + 'LISTGEN.CFG line 1: the WORKDIR value ". ; THE BOARD" '
                                  'holds " ;": there are no comments after a value, so it is '
                                  "part of the name"],
          cfg=cfg_lines("WORKDIR . ; the board", *GOOD_CFG)),
    Board("tab-in-value", 0, [WARN + 'LISTGEN.CFG line 1: the WORKDIR value "A\\tB" holds a tab, '
                              "which is part of the name"],
          cfg=cfg_lines("WORKDIR a\tb", *GOOD_CFG)),
    Board("codes-not-three-long", 0,
          [WARN + "CATDIR CATS.LST: 2 category codes are not 3 characters long, so no line "
           'ending in a 3-character code matches them: "UTL " (category 2), "BUSY" (category 4)'],
          cats=cats_bytes([("1", "GAM", "Games"), ("2", "UTL ", "Utilities"),
                           ("3", "COM", "Communications"), ("12", "BUSY", "Business")]),
          categories=[("1", "GAM", "Games"), ("2", "UTL ", "Utilities"),
                      ("3", "COM", "Communications"), ("12", "BUSY", "Business")]),
    Board("empty-category-list", 0,
          [WARN + "CATDIR CATS.LST: holds no category, so the bulletin lists none",
           WARN + "FMSDIR FMS.LST: none of its lines matched a category code (12 lines, 6 "
           'skipped, 0 matched); the endings met most often: "GAM" (3 lines), "UTL" (2 lines), '
           '"BUS" (1 line)'],
          cats=b"", categories=[]),
    Board("lower-case-codes", 0,
          [WARN + "FMSDIR FMS.LST: none of its lines matched a category code (12 lines, 6 "
           'skipped, 0 matched); the endings met most often: "GAM" (3 lines), "UTL" (2 lines), '
           '"BUS" (1 line)'],
          cats=cats_bytes([(d, c.lower(), t) for d, c, t in CATEGORIES]),
          categories=[(d, c.lower(), t) for d, c, t in CATEGORIES]),
    Board("category-list-lf-only", 0, [WARN + "CATDIR CATS.LST: " + LF_HINT.format(path="CATS.LST")],
          cats=cats_bytes(line_end="\n")),
    Board("listing-lf-only", 0,
          [WARN + "FMSDIR FMS.LST: " + LF_HINT.format(path="FMS.LST"),
           WARN + "FMSDIR FMS.LST: none of its lines matched a category code (1 line, 0 skipped, "
           '0 matched); the endings met most often: "e.\\n" (1 line)'],
          fms=fms_bytes(line_end="\n"), files=[]),
    Board("empty-listing", 0,
          [WARN + "FMSDIR FMS.LST: is empty (0 bytes), so the bulletin lists no file"],
          fms=b"", files=[]),
    Board("listing-starting-with-the-end-mark", 0,
          [WARN + "FMSDIR FMS.LST: holds no line, as its first byte is the end-of-file mark "
           f"(0x1A) and none of its {1 + len(fms_bytes())} bytes is read, so the bulletin lists "
           "no file"],
          fms=b"\x1a" + fms_bytes(), files=[]),
    # The entry check: its own line, no error number.
    Board("config-lf-only", 53,
          [WARN + "LISTGEN.CFG: " + LF_HINT.format(path="LISTGEN.CFG"),
           "listgen: CATDIR CATS.LST\\nFMSDIR FMS.LST\\nOUTPUTFILE BULLETIN.TXT\\n: file not "
           "found in {work}"],
          cfg=b"CATDIR CATS.LST\nFMSDIR FMS.LST\nOUTPUTFILE BULLETIN.TXT\n",
          screen=("entry", 1, glyphs(b"CATS.LST\nFMSDIR FMS.LST\nOUTPUTFILE BULLETIN.TXT\n"))),
    Board("no-catdir-line", 53,
          [WARN + 'LISTGEN.CFG line 1: " CATDIR CATS.LST" sets nothing: a key must start its '
           "line, with no blank before it",
           "listgen: CATDIR is empty: no CATDIR line in LISTGEN.CFG (a key must start its line)"],
          cfg=cfg_lines(" CATDIR CATS.LST", "FMSDIR FMS.LST", "OUTPUTFILE BULLETIN.TXT"),
          screen=("entry", 1, "")),
    Board("empty-fmsdir", 53,
          ["listgen: FMSDIR is empty: its last line in LISTGEN.CFG gives no value"],
          cfg=cfg_lines("CATDIR CATS.LST", "FMSDIR", "OUTPUTFILE BULLETIN.TXT"),
          screen=("entry", 2, "")),
    Board("listing-not-found", 53,
          ["listgen: FMSDIR NOFMS.LST: file not found in {work}"],
          cfg=cfg_lines("CATDIR CATS.LST", "FMSDIR NOFMS.LST", "OUTPUTFILE BULLETIN.TXT"),
          screen=("entry", 2, "NOFMS.LST")),
    Board("category-directory-not-found", 53,
          ["listgen: CATDIR BOARD\\CATS.LST: directory BOARD not found in {work}"],
          cfg=cfg_lines("CATDIR BOARD\\CATS.LST", "FMSDIR FMS.LST", "OUTPUTFILE BULLETIN.TXT"),
          screen=("entry", 1, "BOARD\\CATS.LST")),
    Board("catdir-wildcard", 53,
          ["listgen: CATDIR *.LST: the name holds a wildcard (* or ?)"],
          cfg=cfg_lines("CATDIR *.LST", "FMSDIR FMS.LST", "OUTPUTFILE BULLETIN.TXT"),
          screen=("entry", 1, "*.LST")),
    # The error report: one line with the number, the limit in its own terms.
    Board("config-not-found", 53, ["listgen: NOSUCH.CFG: file not found in {work}: error 53 (FILE NOT ACCESSABLE)"],
          args=["NOSUCH.CFG"], screen=("error", 53, "FILE NOT ACCESSABLE")),
    Board("config-line-too-long", 14,
          ["listgen: LISTGEN.CFG: a line or field longer than 65536 characters: error 14 (OUT OF VARIABLE SPACE)"],
          cfg=b"WORKDIR " + b"x" * 70000 + b"\r\n" + cfg_lines(*GOOD_CFG),
          screen=("error", 14, "OUT OF VARIABLE SPACE")),
    Board("bulletin-directory-not-found", 76,
          ["listgen: OUTPUTFILE BULLETS\\BULL.TXT: directory BULLETS not found in {work}"
           ": error 76 (PATH NOT FOUND)"],
          cfg=cfg_lines("CATDIR CATS.LST", "FMSDIR FMS.LST", "OUTPUTFILE BULLETS\\BULL.TXT"),
          screen=("error", 76, "PATH NOT FOUND")),
    Board("bulletin-is-directory", 75,
          ["listgen: OUTPUTFILE OUTDIR: a directory where a file is expected: error 75 (BAD PATH/FILE)"],
          cfg=cfg_lines("CATDIR CATS.LST", "FMSDIR FMS.LST", "OUTPUTFILE OUTDIR"),
          setup=lambda work: os.mkdir(os.path.join(work, "OUTDIR")),
          screen=("error", 75, "BAD PATH/FILE")),
    Board("no-outputfile-line", 64,
          [WARN + 'LISTGEN.CFG line 3: "OUTPUT_FILE" sets nothing: the key is spelt OUTPUTFILE',
           "listgen: OUTPUTFILE is empty: no OUTPUTFILE line in LISTGEN.CFG (a key must start "
           "its line): error 64 (BAD FILE NAME)"],
          cfg=cfg_lines("CATDIR CATS.LST", "FMSDIR FMS.LST", "OUTPUT_FILE BULLETIN.TXT"),
          screen=("error", 64, "BAD FILE NAME")),
    Board("bulletin-drive-letter", 68,
          ["listgen: OUTPUTFILE C:\\BULL.TXT: drive C: does not exist on this host (LISTGEN_DRIVE_C maps it to a directory): error 68 (DEVICE UNNAVAILABLE)"],
          cfg=cfg_lines("CATDIR CATS.LST", "FMSDIR FMS.LST", "OUTPUTFILE C:\\BULL.TXT"),
          screen=("error", 68, "DEVICE UNNAVAILABLE")),
    Board("record-of-two-fields", 62,
          ["listgen: CATDIR CATS.LST: the file ends inside a record (three fields each): error 62 (UNEXPECTED END OF FILE)"],
          cats=b'1,GAM,"Games"\r\n2,UTL\r\n', screen=("error", 62, "UNEXPECTED END OF FILE")),
    Board("too-many-categories", 9,
          ["listgen: CATDIR CATS.LST: more than 400 categories (the category table holds 400)"
           ": error 9 (SEGMENT OR STACK EXPIRED)"],
          cats=cats_bytes(dirs(401)), screen=("error", 9, "SEGMENT OR STACK EXPIRED")),
    Board("size-too-large", 6, ["listgen: FMSDIR FMS.LST: a number is too large: error 6 (OVERFLOW)"],
          fms=b"HUGE.ZIP        1E999 01-02-93 A file GAM\r\n", screen=("error", 6, "OVERFLOW")),
    Board("description-too-long", 5,
          ["listgen: category 1 (" + "D" * 52 + "): description of 52 characters does not fit "
           "the bulletin column (at most 51 characters): error 5 (ILLEGAL FUNCTION CALL)"],
          cats=cats_bytes([("1", "GAM", "D" * 52)]),
          screen=("error", 5, "ILLEGAL FUNCTION CALL")),
    Board("byte-total-over-the-bulletin-column", 5,
          ["listgen: category 1 (Games): byte total 10,999,999,989 does not fit the bulletin "
           "column (at most 9,999,999,999): error 5 (ILLEGAL FUNCTION CALL)"],
          cats=cats_bytes([("1", "GAM", "Games")]), fms=fms_bytes(huge_total_files(999999999, 11)),
          screen=("error", 5, "ILLEGAL FUNCTION CALL")),
    Board("byte-total-over-the-screen-column", 15,
          ["listgen: category 1 (Games): byte total 1,234,567,890 does not fit the screen column "
           "(at most 999,999,999): error 15 (AT PGM-CTR {pgm_ctr})"],
          cats=cats_bytes([("1", "GAM", "Games")]), fms=fms_bytes(huge_total_files(617283945, 2)),
          screen=("error", 15, None)),
    Board("directory-number-too-long", 15,
          ['listgen: category 1 (Games): directory number "1234" is longer than 3 characters: '
           "error 15 (AT PGM-CTR {pgm_ctr})"],
          cats=cats_bytes([("1234", "GAM", "Games")]), screen=("error", 15, None)),
]


def write_board(work, board):
    write(os.path.join(work, "LISTGEN.CFG"), board.cfg)
    write(os.path.join(work, "CATS.LST"), board.cats)
    write(os.path.join(work, "FMS.LST"), board.fms)
    write(os.path.join(work, "BULLETIN.TXT"), OLD_BULLETIN)
    if board.setup:
        board.setup(work)


def check_screen(ck, result, board, what):
    """The transcript is what it is without the error stream."""
    text = result.out.decode("utf-8", "replace")
    if board.screen is None:
        check_transcript(ck, result.out, expected_transcript_lines(categories=board.categories,
                                                                   files=board.files), what)
    elif board.screen[0] == "entry":
        _, dots, value = board.screen
        ck.equal(text, entry_failure_text(dots, value), f"{what}: transcript")
    else:
        _, number, message = board.screen
        if message is None:  # shown by its location
            report = re.escape(f" ERROR {number}, ") + r" AT PGM-CTR \d+ \n {18}" + re.escape(ADVICE + "\n")
        else:
            report = re.escape(error_report_text(number, message))
        ck.expect(re.search("(?:^|\n)" + report + r"\Z", text),
                  f"{what}: the transcript should end with the report of error {number}: "
                  f"{text[-300:]!r}")


def shown_location(transcript):
    """The location the error report shows for a number without a message of its own."""
    found = re.search(rb"AT PGM-CTR (\d+)", transcript)
    return found.group(1).decode() if found else "(none on the screen)"


def case_broken_boards(listgen, ck):
    for board in BOARDS:
        with TempDir() as work:
            write_board(work, board)
            result = run_pipe(listgen, board.args, work)
            what = board.name
            if not check_exit(ck, result, board.rc, what):
                continue
            expected = [line.format(work=os.path.realpath(work), pgm_ctr=shown_location(result.out))
                        for line in board.stderr]
            ck.equal(stderr_lines(ck, result.err, what), expected, f"{what}: stderr")
            check_screen(ck, result, board, what)
            if board.rc == 0:
                check_bulletin(ck, os.path.join(work, "BULLETIN.TXT"), board.categories,
                               board.files)
            else:
                ck.equal(read(os.path.join(work, "BULLETIN.TXT")), OLD_BULLETIN,
                         f"{what}: the old bulletin")
            ck.equal(leftover_temporaries(work), [], f"{what}: temporary files left")


def case_good_board(listgen, ck):
    with TempDir() as work:
        write_board(work, Board("good", 0, []))
        result = run_pipe(listgen, ["LISTGEN.CFG"], work)
        check_exit(ck, result, 0, "good board")
        ck.equal(result.err, b"", "stderr of a good board")
        check_transcript(ck, result.out, expected_transcript_lines(), "good board")
        check_bulletin(ck, os.path.join(work, "BULLETIN.TXT"))


def case_help_version(listgen, ck):
    with TempDir() as work:
        write_board(work, Board("good", 0, []))
        before = {name: read(os.path.join(work, name)) for name in os.listdir(work)}
        for argument, first_line in (("--help", "Usage: listgen [CONFIG-FILE]"),
                                     ("--version", "listgen 2.0.0")):
            result = run_pipe(listgen, [argument], work)
            check_exit(ck, result, 0, argument)
            text = result.out.decode("utf-8", "replace")
            ck.equal(text.split("\n")[0], first_line, f"{argument}: first line")
            ck.expect(text.endswith("\n") and "\x1b" not in text, f"{argument}: output {text!r}")
            ck.equal(result.err, b"", f"{argument}: stderr")
            after = {name: read(os.path.join(work, name)) for name in os.listdir(work)}
            ck.equal(after, before, f"{argument}: files of the current directory")
        help_text = run_pipe(listgen, ["--help"], work).out.decode()
        for needed in ("man listgen", "Exit status: 0"):
            ck.expect(needed in help_text, f"--help does not mention {needed!r}: {help_text!r}")
        # Shorter than 5 characters: the default configuration, LISTGEN.CFG.
        for argument in ("-h", "/?"):
            os.unlink(os.path.join(work, "BULLETIN.TXT"))
            result = run_pipe(listgen, [argument], work)
            check_exit(ck, result, 0, argument)
            check_transcript(ck, result.out, expected_transcript_lines(), f"{argument}: transcript")
            check_bulletin(ck, os.path.join(work, "BULLETIN.TXT"))
        # Anything else of 5 characters or more names a configuration file.
        for arguments, name in ((["--help", "me"], "--help me"), (["/HELP"], "/HELP")):
            result = run_pipe(listgen, arguments, work)
            check_exit(ck, result, 53, name)
            ck.equal(result.out.decode(), error_report_text(53, "FILE NOT ACCESSABLE"),
                     f"{name}: transcript")


F_SETPIPE_SZ = 1031  # Linux


def case_killed_run(listgen, ck):
    """The bulletin is a named pipe whose reader reads nothing and holds one
    page: the run blocks writing it, is killed, and its log holds the lines."""
    if not sys.platform.startswith("linux"):
        raise SkipCase("needs F_SETPIPE_SZ")
    with TempDir() as work:
        categories = dirs(60)
        files = [(f"F{i:04d}.ZIP", 1000 + i, c) for i, (_d, c, _t) in enumerate(categories)]
        write(os.path.join(work, "LISTGEN.CFG"), cfg_lines("CATDIR CATS.LST", "FMSDIR FMS.LST",
                                                           "OUTPUTFILE PIPE.TXT"))
        write(os.path.join(work, "CATS.LST"), cats_bytes(categories))
        write(os.path.join(work, "FMS.LST"), fms_bytes(files))
        pipe = os.path.join(work, "PIPE.TXT")
        os.mkfifo(pipe)
        reader = os.open(pipe, os.O_RDONLY | os.O_NONBLOCK)
        log_path = os.path.join(work, "listgen.log")
        try:
            import fcntl
            fcntl.fcntl(reader, F_SETPIPE_SZ, 4096)
            with open(log_path, "wb") as log:
                process = subprocess.Popen([listgen, "LISTGEN.CFG"], cwd=work, env=clean_env(),
                                           stdin=subprocess.DEVNULL, stdout=log,
                                           stderr=subprocess.DEVNULL)
            expected = expected_transcript_lines(output="PIPE.TXT", categories=categories,
                                                 files=files)
            announced = expected.index(expected[9])  # the scan's announcement
            deadline = time.monotonic() + 20
            previous, steady_since = b"", time.monotonic()
            while time.monotonic() < deadline and process.poll() is None:
                time.sleep(0.05)
                now = read(log_path)
                if now != previous:
                    previous, steady_since = now, time.monotonic()
                elif now and time.monotonic() - steady_since > 0.5:
                    break  # the log no longer grows: the run waits on the pipe
            ck.require(process.poll() is None,
                       f"the run did not wait on the pipe (status {process.returncode})")
            process.send_signal(signal.SIGKILL)
            process.wait()
        finally:
            os.close(reader)
        text = read(log_path).decode("utf-8", "replace")
        ck.expect(text.endswith("\n"), f"the log does not end with a complete line: {text[-80:]!r}")
        lines = text.split("\n")[:-1]
        ck.expect(len(lines) > announced + 1,
                  f"the log lacks the lines drawn before the bulletin was opened:\n{text}")
        expected_lines = expected[:len(lines)]
        check_transcript(ck, text.encode(), expected_lines, "log of the killed run")


if __name__ == "__main__":
    sys.exit(main({
        "broken-boards": case_broken_boards,
        "good-board": case_good_board,
        "help-version": case_help_version,
        "killed-run": case_killed_run,
    }))
