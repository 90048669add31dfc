#!/usr/bin/env python3
"""What listgen writes to standard error, and what it does not change.

Cases:
  broken-boards   a table of boards with a likely mistake or a failure: each
                  gives its stderr lines (warnings first, the failure last),
                  while the transcript, the bulletin and the exit status are
                  what they are without the error stream
  good-board      a good board writes nothing to stderr
  check           --check on the example board and on every board of the table: the
                  real run's transcript, stderr and exit status, and no file changed
  strict          --strict on every board of the table: a run that warns keeps the old
                  bulletin byte for byte and exits 3, with the same transcript and its
                  warnings; any other run ends as it does without --strict
  unwritable-directory  a new bulletin in a directory that is not writable: the run and
                  --check name the directory, error 70
  transcript-lost standard output on a full device: the bulletin written, exit 0, a
                  warning; a broken pipe gets none
  uncounted       --uncounted on the example board: stdout holds exactly its lines
                  that credit no category, with their reasons, and the counts; no
                  transcript; no file changed
  quiet-boards    the example board, the realistic board, the fuzz corpus's boards
                  and the benchmark's generated boards write nothing to stderr; its
                  shapes no warning about a mistake, but the one that writes sizes
                  with separators on purpose, which draws that warning alone
  line-end-advice the command that the LF warnings suggest mends a file that
                  mixes CR LF and LF lines: no CR doubled, and the board then runs
                  silent
  help-version    exactly --help, -h and --version print to stdout, exit 0 and
                  touch no file; /?, -H and --help with a second word do not
  killed-run      a run killed while it waits to write its bulletin (a terminal
                  whose output is stopped) leaves in its log every line drawn
                  before, each one complete
"""

import contextlib
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import (ADVICE, CATEGORIES, FILES, OLD_BULLETIN, RUN_TIMEOUT, SkipCase, TempDir,  # noqa: E402
                     cats_bytes, cfg_bytes, check_bulletin, check_exit, check_transcript,
                     clean_env, entry_failure_text, error_report_text, expected_transcript_lines,
                     fms_bytes, glyphs, main, read, run_pipe, stderr_lines,
                     wait_until_quiet, write)

LF_HINT = ("its lines end in LF alone, so it reads as one single line; convert it to CR LF "
           "with: sed -i 's/\\r*$/\\r/' {path}")
WARN = "listgen: warning: "


def cfg_lines(*lines):
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


GOOD_CFG = ["CATDIR CATS.LST", "FMSDIR FMS.LST", "OUTPUTFILE BULLETIN.TXT"]


class Board:
    """One row of the table: the files of the board, the expected outcome."""

    def __init__(self, name, rc, stderr, cfg=None, cats=None, fms=None, setup=None,
                 categories=CATEGORIES, files=FILES, screen=None, args=("LISTGEN.CFG",),
                 env=None, written_only=False, names=None):
        self.name, self.rc, self.stderr = name, rc, stderr
        # The failure comes from the writing itself, which --check does not do.
        self.written_only = written_only
        self.cfg = cfg_lines(*GOOD_CFG) if cfg is None else cfg
        self.cats = cats_bytes() if cats is None else cats
        self.fms = fms_bytes() if fms is None else fms
        self.setup, self.categories, self.files = setup, categories, files
        self.screen, self.args = screen, list(args)
        self.env = env or (lambda work: {})  # the variables the run gets, by its directory
        self.names = names or {}  # the names the settings report shows, if not the usual

    def run(self, listgen, work, check=False):
        return run_pipe(listgen, (["--check"] if check else []) + self.args, work,
                        env=clean_env(**self.env(os.path.realpath(work))))


def dirs(n):
    return [(str(i), f"C{i:02d}", f"Category {i}") for i in range(1, n + 1)]


def huge_total_files(size, count):
    return [(f"BIG{i}.ZIP", size, "GAM") for i in range(count)]


def into_board_directory(work):
    """Moves the board into work/bbs, so that a run from work is one started elsewhere."""
    os.mkdir(os.path.join(work, "bbs"))
    for name in os.listdir(work):
        if name != "bbs":
            os.rename(os.path.join(work, name), os.path.join(work, "bbs", name))


BESIDE = ("no such file in the current directory, {work}, but one beside the configuration "
          "file, in {work}/bbs: names are taken from the current directory{workdir}; run from "
          "there or give full names")


NEAR_MISS = ("FMSDIR FMS.LST: {lines} in a category code but for letter case or blanks (the "
             "first: {first}), so they count for no category: {categories}; make the code and "
             "the line endings agree byte for byte")
WRONG_CASE = [(d, "utl" if c == "UTL" else c, t) for d, c, t in CATEGORIES]
BLANK_AFTER = [(n, size, c + " " if c == "UTL" else c) for n, size, c in FILES]
ALL_THREE = ("category 1 (Games and Puzzles, 3 lines), category 2 (Utilities, 2 lines), "
             "category 4 (Business, Finance, 1 line)")


def listing_of(line):
    """A listing of FILES, each line made by `line`(name, size, code)."""
    return b"".join(line(*f).encode() + b"\r\n" for f in FILES)


def sizes_read(line):
    """FILES with the sizes that columns 13 to 21 of their `line` give."""
    def read_size(text):
        digits = re.match(r"[ \t\n]*(\d*)", text[12:21]).group(1)
        return int(digits or 0)
    return [(n, read_size(line(n, size, c)), c) for n, size, c in FILES]


def same_file_boards():
    """OUTPUTFILE leads to each input through a link, a hard link, a case
    variant and a drive mapping: the run ends before it writes."""
    inputs = [("LISTGEN.CFG", "the configuration file LISTGEN.CFG"),
              ("CATS.LST", "CATDIR CATS.LST"), ("FMS.LST", "FMSDIR FMS.LST")]
    boards = []
    for name, named in inputs:
        def link(work, name=name):
            os.symlink(name, os.path.join(work, "LINK.TXT"))

        def hard_link(work, name=name):
            os.link(os.path.join(work, name), os.path.join(work, "HARD.TXT"))

        def lower_case(work, name=name):
            os.rename(os.path.join(work, name), os.path.join(work, name.lower()))

        ways = [("link", "LINK.TXT", "", link, None),
                ("hard-link", "HARD.TXT", "", hard_link, None),
                ("case-variant", name, f" ({name.lower()})", lower_case, None),
                ("drive-mapping", "C:\\" + name, " ({work}/" + name + ")", None,
                 lambda work: {"LISTGEN_DRIVE_C": work})]
        for way, output, host, setup, env in ways:
            cfg = cfg_lines("CATDIR CATS.LST", "FMSDIR FMS.LST", "OUTPUTFILE " + output)
            boards.append(Board(
                f"{name.lower()}-as-bulletin-by-{way}", 55,
                [f"listgen: OUTPUTFILE {output}{host}: it is the same file as {named}, which "
                 "the bulletin would replace; name a file of its own: error 55 (FILE IS OPEN)"],
                cfg=cfg, setup=setup, env=env, screen=("error", 55, "FILE IS OPEN")))
    return boards


BOARDS = [
    # Likely mistakes: the run goes on, the warnings tell.
    Board("config-with-bom", 0, [WARN + "LISTGEN.CFG line 1: starts with a UTF-8 byte order "
                                 "mark; save the file without the mark"],
          cfg=b"\xef\xbb\xbf; board\r\n" + cfg_lines(*GOOD_CFG)),
    Board("config-with-bom-before-a-key", 53,
          [WARN + "LISTGEN.CFG line 1: starts with a UTF-8 byte order mark, which hides the key "
           "CATDIR, so the line sets nothing; save the file without the mark",
           "listgen: CATDIR is empty: no CATDIR line in LISTGEN.CFG (a key must start its line)"],
          cfg=b"\xef\xbb\xbf" + cfg_lines(*GOOD_CFG), screen=("entry", 1, "")),
    Board("unknown-key", 53,
          [WARN + 'LISTGEN.CFG line 2: "FILEDIR" sets nothing, as it is no key; the nearest key '
           "is FMSDIR",
           "listgen: FMSDIR is empty: no FMSDIR line in LISTGEN.CFG (a key must start its line)"],
          cfg=cfg_lines("CATDIR CATS.LST", "FILEDIR FMS.LST", "OUTPUTFILE BULLETIN.TXT"),
          screen=("entry", 2, "")),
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
           'ending in a 3-character code matches them: "UTL " (category 2), "BUSY" (category 4)',
           WARN + NEAR_MISS.format(lines="2 lines end", first='line 7, ending in "UTL"',
                                   categories='category 2 (Utilities, code "UTL ", 2 lines)')],
          cats=cats_bytes([("1", "GAM", "Games"), ("2", "UTL ", "Utilities"),
                           ("3", "COM", "Communications"), ("12", "BUSY", "Business")]),
          categories=[("1", "GAM", "Games"), ("2", "UTL ", "Utilities"),
                      ("3", "COM", "Communications"), ("12", "BUSY", "Business")]),
    # A category that no line matches, while lines end in its code but for case or blanks.
    Board("one-code-in-the-wrong-case", 0,
          [WARN + NEAR_MISS.format(lines="2 lines end", first='line 7, ending in "UTL"',
                                   categories='category 2 (Utilities, code "utl", 2 lines)')],
          cats=cats_bytes(WRONG_CASE), categories=WRONG_CASE),
    Board("blank-after-the-code", 0,
          [WARN + NEAR_MISS.format(lines="2 lines end", first='line 7, ending in "UTL "',
                                   categories='category 2 (Utilities, code "UTL", 2 lines)')],
          fms=fms_bytes(BLANK_AFTER), files=BLANK_AFTER),
    # Sizes outside columns 13 to 21: the byte totals come out 0 or wrong.
    Board("sizes-shifted-right", 0,
          [WARN + "FMSDIR FMS.LST: 6 counted lines hold no digit in columns 13 to 21, where the "
           "size is read, but a number elsewhere (the first: line 1), so they add no bytes: "
           + ALL_THREE + "; put each size right-aligned in columns 13 to 21"],
          fms=listing_of(lambda n, size, c: f"{n:<12}{'':10}{size:>9} 01-02-93 A file {c}"),
          files=sizes_read(lambda n, size, c: f"{n:<12}{'':10}{size:>9} 01-02-93 A file {c}")),
    Board("sizes-after-tabs", 0,
          [WARN + "FMSDIR FMS.LST: 6 counted lines hold a tab before column 22 (the first: line "
           "1), so their sizes are not read from the columns they seem to stand in: " + ALL_THREE
           + "; write these lines with spaces, not tabs, the size in columns 13 to 21"],
          fms=listing_of(lambda n, size, c: f"{n}\t{size}\t01-02-93 A file {c}"),
          files=sizes_read(lambda n, size, c: f"{n}\t{size}\t01-02-93 A file {c}")),
    Board("empty-category-list", 0,
          [WARN + "CATDIR CATS.LST: holds no category, so the bulletin lists none",
           WARN + "FMSDIR FMS.LST: none of its lines matched a category code (12 lines, 6 "
           'skipped, 0 matched); the endings met most often: "GAM" (3 lines), "UTL" (2 lines), '
           '"BUS" (1 line)'],
          cats=b"", categories=[]),
    Board("lower-case-codes", 0,
          [WARN + "FMSDIR FMS.LST: none of its lines matched a category code (12 lines, 6 "
           'skipped, 0 matched); the endings met most often: "GAM" (3 lines), "UTL" (2 lines), '
           '"BUS" (1 line)',
           WARN + NEAR_MISS.format(lines="6 lines end", first='line 1, ending in "GAM"',
                                   categories='category 1 (Games and Puzzles, code "gam", 3 '
                                   'lines), category 2 (Utilities, code "utl", 2 lines), category '
                                   '4 (Business, Finance, code "bus", 1 line)')],
          cats=cats_bytes([(d, c.lower(), t) for d, c, t in CATEGORIES]),
          categories=[(d, c.lower(), t) for d, c, t in CATEGORIES]),
    # Quoted descriptions take the LFs after them: the records come out right.
    Board("category-list-lf-only-quoted", 0, [], cats=cats_bytes(line_end="\n")),
    Board("category-list-lf-only-unquoted", 62,
          [WARN + "CATDIR CATS.LST: its lines end in LF alone, which ends no field, so its fields "
           "run on across the lines until the list ends inside a record; convert it to CR LF "
           "with: sed -i 's/\\r*$/\\r/' CATS.LST",
           "listgen: CATDIR CATS.LST: the file ends inside record 3, which has 1 of its 3 fields: "
           "error 62 (UNEXPECTED END OF FILE)"],
          cats=b"1,GAM,Games\n2,UTL,Utilities\n3,COM,Communications\n",
          screen=("error", 62, "UNEXPECTED END OF FILE")),
    Board("utf8-description", 0,
          [WARN + 'CATDIR CATS.LST: 1 description holds UTF-8 (the first: category 3, '
           '"Caf\u251c\u2310 Talk"), which the bulletin shows as other letters; convert the list '
           "to code page 437 with: iconv -f UTF-8 -t CP437 CATS.LST > CATS.LST.437 && "
           "mv CATS.LST.437 CATS.LST"],
          cats=cats_bytes([c if c[1] != "COM" else ("3", "COM", "Caf\u00c3\u00a9 Talk")
                           for c in CATEGORIES])),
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
    Board("hidden-category-list", 53,
          ["listgen: CATDIR .CATS.LST: its name begins with a dot, and hidden files are never "
           "found"],
          cfg=cfg_lines("CATDIR .CATS.LST", "FMSDIR FMS.LST", "OUTPUTFILE BULLETIN.TXT"),
          setup=lambda work: write(os.path.join(work, ".CATS.LST"), cats_bytes()),
          screen=("entry", 1, ".CATS.LST")),
    Board("catdir-wildcard", 53,
          ["listgen: CATDIR *.LST: the name holds a wildcard (* or ?)"],
          cfg=cfg_lines("CATDIR *.LST", "FMSDIR FMS.LST", "OUTPUTFILE BULLETIN.TXT"),
          screen=("entry", 1, "*.LST")),
    # The error report: one line with the number, the limit in its own terms.
    Board("config-not-found", 53, ["listgen: NOSUCH.CFG: file not found in {work}: error 53 (FILE NOT ACCESSABLE)"],
          args=["NOSUCH.CFG"], screen=("error", 53, "FILE NOT ACCESSABLE")),
    Board("config-line-too-long", 14,
          ["listgen: LISTGEN.CFG: line 1 is longer than 65536 characters: error 14 (OUT OF VARIABLE SPACE)"],
          cfg=b"WORKDIR " + b"x" * 70000 + b"\r\n" + cfg_lines(*GOOD_CFG),
          screen=("error", 14, "OUT OF VARIABLE SPACE")),
    Board("bulletin-directory-not-found", 76,
          ["listgen: OUTPUTFILE BULLETS\\BULL.TXT: directory BULLETS not found in {work}"
           ": error 76 (PATH NOT FOUND)"],
          cfg=cfg_lines("CATDIR CATS.LST", "FMSDIR FMS.LST", "OUTPUTFILE BULLETS\\BULL.TXT"),
          screen=("error", 76, "PATH NOT FOUND")),
    # The components of a path fail in their order: the missing directory first.
    Board("bulletin-name-too-long-in-a-missing-directory", 76,
          ["listgen: OUTPUTFILE DATA\\" + "A" * 52 + "...: directory DATA not found in {work}"
           ": error 76 (PATH NOT FOUND)"],
          cfg=cfg_lines("CATDIR CATS.LST", "FMSDIR FMS.LST", "OUTPUTFILE DATA\\" + "A" * 300),
          screen=("error", 76, "PATH NOT FOUND")),
    Board("bulletin-name-too-long", 64,
          ["listgen: OUTPUTFILE DATA\\" + "A" * 52 + "...: a name in the path is longer than "
           "255 characters: error 64 (BAD FILE NAME)"],
          cfg=cfg_lines("CATDIR CATS.LST", "FMSDIR FMS.LST", "OUTPUTFILE DATA\\" + "A" * 300),
          setup=lambda work: os.mkdir(os.path.join(work, "DATA")),
          screen=("error", 64, "BAD FILE NAME")),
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
          ["listgen: CATDIR CATS.LST: the file ends inside record 2, which has 2 of its 3 fields; "
           "the records first fall out of step on line 2, which holds only 2 fields of a record's "
           "3: error 62 (UNEXPECTED END OF FILE)"],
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
    # A scheduled run started in another directory.
    Board("inputs-beside-the-configuration", 53,
          [WARN + "CATDIR CATS.LST: " + BESIDE.format(work="{work}", workdir=" (WORKDIR changes "
                                                                            "nothing)"),
           WARN + "FMSDIR FMS.LST: " + BESIDE.format(work="{work}", workdir=" (WORKDIR changes "
                                                                            "nothing)"),
           "listgen: CATDIR CATS.LST: file not found in {work}"],
          cfg=cfg_lines("WORKDIR .", *GOOD_CFG), setup=into_board_directory,
          args=["bbs/LISTGEN.CFG"], screen=("entry", 1, "CATS.LST")),
    Board("bulletin-beside-the-configuration", 0,
          [WARN + "OUTPUTFILE BULLETIN.TXT: " + BESIDE.format(work="{work}", workdir="")],
          cfg=cfg_lines("CATDIR BBS/CATS.LST", "FMSDIR BBS/FMS.LST", "OUTPUTFILE BULLETIN.TXT"),
          setup=into_board_directory, args=["bbs/LISTGEN.CFG"],
          names={"cfg_name": "bbs/LISTGEN.CFG", "catdir": "BBS/CATS.LST",
                 "fmsdir": "BBS/FMS.LST"}),
    Board("bulletin-a-device", 61,
          ["listgen: OUTPUTFILE /DEV/FULL (/dev/full): no space left on device: error 61 "
           "(DISK IS FULL)"],
          cfg=cfg_lines("CATDIR CATS.LST", "FMSDIR FMS.LST", "OUTPUTFILE /DEV/FULL"),
          screen=("error", 61, "DISK IS FULL"), written_only=True),
    Board("blank-last-line-in-category-list", 62,
          ["listgen: CATDIR CATS.LST: the file ends inside record 5, which has 0 of its 3 fields; "
           "the records first fall out of step on line 5, which is blank, and a blank line reads "
           "as one field: error 62 (UNEXPECTED END OF FILE)"],
          cats=cats_bytes() + b"   ", screen=("error", 62, "UNEXPECTED END OF FILE")),
    Board("category-field-too-long", 14,
          ["listgen: CATDIR CATS.LST: field 3 of record 2 is longer than 65536 characters; the "
           "records first fall out of step on line 2, which opens a quote that is not closed: "
           "error 14 (OUT OF VARIABLE SPACE)"],
          cats=b'1,GAM,"Games"\r\n2,UTL,"' + b"U" * 70000, screen=("error", 14, "OUT OF VARIABLE SPACE")),
] + same_file_boards()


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
                                                                   files=board.files,
                                                                   **board.names), what)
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


def snapshot(work):
    """Every name below `work` with what it holds: a file's bytes and mode, a
    link's target, a directory's mode."""
    found = {}
    for root, dirs, names in os.walk(work):
        for name in dirs + names:
            path = os.path.join(root, name)
            info = os.lstat(path)
            if stat.S_ISLNK(info.st_mode):
                held = ("link", os.readlink(path))
            elif stat.S_ISREG(info.st_mode):
                held = ("file", read(path), info.st_mode, info.st_ino)
            else:
                held = ("other", info.st_mode)
            found[os.path.relpath(path, work)] = held
    return found


@contextlib.contextmanager
def boards_written(boards, copies=1):
    """Each of `boards` written into `copies` directories of its own, as pairs
    of the board and its directories. All are written first and waited for
    once, as listgen waits for an input changed within the last second."""
    with contextlib.ExitStack() as stack:
        written = []
        for board in boards:
            works = tuple(stack.enter_context(TempDir()) for _ in range(copies))
            for work in works:
                write_board(work, board)
            written.append((board, works))
        wait_until_quiet()
        yield written


def case_broken_boards(listgen, ck):
    with boards_written(BOARDS) as written:
        for board, (work,) in written:
            before = snapshot(work)
            result = board.run(listgen, work)
            what = board.name
            if not check_exit(ck, result, board.rc, what):
                continue
            expected = [line.format(work=os.path.realpath(work), pgm_ctr=shown_location(result.out))
                        for line in board.stderr]
            ck.equal(stderr_lines(ck, result.err, what), expected, f"{what}: stderr")
            check_screen(ck, result, board, what)
            after = snapshot(work)
            if board.rc == 0:
                check_bulletin(ck, os.path.join(work, "BULLETIN.TXT"), board.categories,
                               board.files)
                before.pop("BULLETIN.TXT", None)
                after.pop("BULLETIN.TXT")
            ck.equal(after, before, f"{what}: the files of the board (only a written bulletin "
                                    "may change)")


def example_board(work):
    """The example board of the source tree, copied to `work`, run from there
    as the README runs it."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
    shutil.copytree(source, os.path.join(work, "examples"))
    return ["examples/board/LISTGEN.CFG"]


def case_check(listgen, ck):
    """--check on the example board and on every board of the table: the same
    transcript, stderr and exit status as the real run, and no file changed."""
    boards = [Board("good", 0, [])] + BOARDS
    with TempDir() as checked, TempDir() as real:
        example_args = example_board(checked)
        example_board(real)
        with boards_written(boards, copies=2) as written:
            for board, works in written + [(None, (checked, real))]:
                what = "example board" if board is None else board.name
                runs = []
                for check, work in zip((True, False), works):
                    if board is None:
                        run = lambda: run_pipe(listgen, (["--check"] if check else []) +  # noqa: E731
                                               example_args, work)
                    else:
                        run = lambda: board.run(listgen, work, check)  # noqa: E731
                    before = snapshot(work)
                    result = run()
                    if check:
                        ck.equal(snapshot(work), before, f"{what}: the files after --check")
                    # The directory's name differs from one run to the other.
                    runs.append((result.rc, result.out.replace(work.encode(), b"{work}"),
                                 result.err.replace(os.path.realpath(work).encode(), b"{work}")))
                if board is not None and board.written_only:
                    ck.equal(runs[0][0], 0, f"{what}: --check, which writes nothing, succeeds")
                    continue
                ck.equal(runs[0], runs[1],
                         f"{what}: --check and the real run (status, transcript, stderr)")


def case_strict(listgen, ck):
    """--strict on the good board and every board of the table. A run that
    succeeds but warns keeps every file as it was, exits 3 and says why after
    its warnings; its transcript is the one without --strict. Every other run
    ends as it does without --strict."""
    kept = ("listgen: --strict {kept}, OUTPUTFILE BULLETIN.TXT, because of the {count} above "
            "about the run's inputs")
    with boards_written([Board("good", 0, [])] + BOARDS) as written:
        for board, (work,) in written:
            before = snapshot(work)
            # A board moved away from the current directory has no bulletin there.
            old_one = os.path.exists(os.path.join(work, "BULLETIN.TXT"))
            result = run_pipe(listgen, ["--strict"] + board.args, work,
                              env=clean_env(**board.env(os.path.realpath(work))))
            what = f"{board.name} --strict"
            held = board.rc == 0 and board.stderr
            if not check_exit(ck, result, 3 if held else board.rc, what):
                continue
            expected = [line.format(work=os.path.realpath(work), pgm_ctr=shown_location(result.out))
                        for line in board.stderr]
            if held:
                count = len(expected)
                expected.append(kept.format(
                    kept="kept the old bulletin" if old_one else "wrote no bulletin",
                    count="warning" if count == 1 else f"{count} warnings"))
            ck.equal(stderr_lines(ck, result.err, what), expected, f"{what}: stderr")
            check_screen(ck, result, board, what)
            after = snapshot(work)
            if board.rc == 0 and not held:
                check_bulletin(ck, os.path.join(work, "BULLETIN.TXT"), board.categories,
                               board.files)
                before.pop("BULLETIN.TXT", None)
                after.pop("BULLETIN.TXT")
            ck.equal(after, before, f"{what}: the files of the board")


def expected_uncounted(work):
    """The lines of the example board's listing that credit no category, as
    --uncounted lists them, worked out here line by line."""
    board = os.path.join(work, "examples", "board")
    codes = [line.split(b",")[1] for line in read(os.path.join(board, "CATS.LST")).split(b"\r\n")
             if line]
    data = read(os.path.join(board, "FMS.LST")).split(b"\x1a")[0]
    listed, counts = [], {"skipped": 0, "no code matches": 0}
    for number, line in enumerate(data.split(b"\r\n")[:-1], 1):
        ending = line[-3:]
        if line.endswith(b"."):
            reason, kind = 'skipped: it ends in "."', "skipped"
        elif ending in codes:
            continue
        else:
            reason, kind = f'no code matches "{ending.decode()}"', "no code matches"
        counts[kind] += 1
        listed.append(f"{number}\t{reason}\t{line.decode()}")
    counts.update({"near miss of a code": 0, "end-of-file mark or after it": 0})
    plural = lambda n: "line" if n == 1 else "lines"  # noqa: E731
    return listed + [f"# {kind}: {n} {plural(n)}" for kind, n in counts.items()]


def case_uncounted(listgen, ck):
    with TempDir() as work:
        args = example_board(work)
        before = snapshot(work)
        result = run_pipe(listgen, ["--uncounted"] + args, work)
        if check_exit(ck, result, 0, "--uncounted"):
            ck.equal(result.out.decode().split("\n"), expected_uncounted(work) + [""],
                     "stdout of --uncounted")
            ck.equal(result.err, b"", "stderr of --uncounted on a good board")
        ck.equal(snapshot(work), before, "the files after --uncounted")


def case_transcript_lost(listgen, ck):
    """Standard output on a full device: the bulletin is written, exit 0, and
    the error stream says that the transcript is incomplete; a reader that
    leaves (a broken pipe) is no failure worth a word."""
    if not os.path.exists("/dev/full"):
        raise SkipCase("/dev/full missing")
    with TempDir() as work:
        write_board(work, Board("good", 0, []))
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            for what, target, stderr in (
                    ("a full device", "/dev/full",
                     [WARN + "standard output: what the run showed could not all be written "
                      "(no space left on device)"]),
                    ("a pipe whose reader left", write_end, [])):
                with open(target, "wb", closefd=isinstance(target, str)) as out:
                    p = subprocess.run([listgen, "LISTGEN.CFG"], cwd=work, env=clean_env(),
                                       stdin=subprocess.DEVNULL, stdout=out,
                                       stderr=subprocess.PIPE, timeout=RUN_TIMEOUT)
                ck.equal(p.returncode, 0, f"{what}: exit status")
                ck.equal(stderr_lines(ck, p.stderr, what), stderr, f"{what}: stderr")
                check_bulletin(ck, os.path.join(work, "BULLETIN.TXT"))
        finally:
            os.close(write_end)


NOBODY = 65534  # the user and group a root run hands the board to


def case_unwritable_directory(listgen, ck):
    """A new bulletin in a directory this user may not write: the run and
    --check end with error 70 and name the directory; no file appears."""
    with TempDir() as work:
        board = os.path.join(work, "board")
        os.mkdir(board)
        write_board(board, Board("good", 0, []))
        os.unlink(os.path.join(board, "BULLETIN.TXT"))
        prepare = None
        if os.geteuid() == 0:  # root writes any directory: run as another user
            os.chmod(work, 0o755)
            prepare = lambda: (os.setgroups([]), os.setgid(NOBODY), os.setuid(NOBODY))  # noqa: E731
        os.chmod(board, 0o555)
        before = snapshot(board)
        expected = [f"listgen: OUTPUTFILE BULLETIN.TXT: the directory {os.path.realpath(board)} is "
                    "not writable, so no new file can be made in it: error 70 (FILE LOCK)"]
        for arguments in (["LISTGEN.CFG"], ["--check", "LISTGEN.CFG"]):
            what = " ".join(arguments)
            result = run_pipe(listgen, arguments, board, prepare=prepare)
            if check_exit(ck, result, 70, what):
                ck.equal(stderr_lines(ck, result.err, what), expected, f"{what}: stderr")
            ck.equal(snapshot(board), before, f"{what}: the files of the board")


# Words of the warnings about likely mistakes that a good board must never draw.
MISTAKE_WORDS = ("columns 13 to 21", "tab before column 22", "but for letter case", "UTF-8",
                 "beside the configuration file", "which ends no field", "the same file as",
                 "could not all be written", "byte order mark", "an LF that ends no line",
                 "comma between digits", "in column 22")
# The benchmark's shapes built around a mistake on purpose, and the words of
# the one warning each draws.
ON_PURPOSE = {"separators": "comma between digits in columns 13 to 21"}


def corpus_board(work, listing_name):
    """A board made of the fuzz corpus: its category list and one of its board
    listings, each without the bytes that only steer the fuzz target."""
    corpus = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fuzz", "corpus")
    cats = read(os.path.join(corpus, "category_list", "board_list"))
    listing = read(os.path.join(corpus, "listing_scan", listing_name))
    listing = listing.split(b"\\;")[-1]  # the codes the target takes first
    write(os.path.join(work, "CATS.LST"), cats[:cats.rindex(b"\r\n") + 2])
    write(os.path.join(work, "FMS.LST"), listing[:listing.rindex(b"\r\n") + 2])
    write(os.path.join(work, "LISTGEN.CFG"), cfg_lines(*GOOD_CFG))
    return ["LISTGEN.CFG"]


def realistic_board(work):
    """The realistic board of the tests: a listing with headers, blank lines
    and continuation lines."""
    boards = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "boards")
    for name in ("CATS.LST", "FMS.LST"):
        shutil.copy(os.path.join(boards, "realistic", name), os.path.join(work, name))
    write(os.path.join(work, "LISTGEN.CFG"), cfg_lines(*GOOD_CFG))
    return ["LISTGEN.CFG"]


def generated_board(tool, size, seed):
    """A board of about `size` bytes that the benchmark's generator writes."""
    def make(work):
        subprocess.run([tool, work, str(size), str(seed)], check=True, stdout=subprocess.DEVNULL)
        return [os.path.join(work, "LISTGEN.CFG")]
    return make


def case_quiet_boards(listgen, ck):
    """Good boards stay silent on stderr: the example board, the realistic
    board, the fuzz corpus's board listings, and the benchmark's generated
    boards (small ones, and one read in stretches on several threads). The
    benchmark's shapes draw none of the warnings about mistakes, but for the
    one built around a mistake on purpose: it draws that warning alone."""
    bench = os.environ.get("LISTGEN_BENCH_DIR", os.path.join(os.path.dirname(listgen), "bench"))
    board_tool = os.path.join(bench, "listgen_generate_board")
    shape_tool = os.path.join(bench, "listgen_generate_shape")
    if not (os.access(board_tool, os.X_OK) and os.access(shape_tool, os.X_OK)):
        raise SkipCase(f"no benchmark generators in {bench}")
    boards = [("example board", example_board), ("realistic board", realistic_board)]
    boards += [(f"corpus {name}", lambda work, name=name: corpus_board(work, name))
               for name in ("board_listing", "board_listing_small_blocks",
                            "board_listing_three_threads")]
    boards += [(f"generated board, seed {seed}", generated_board(board_tool, 1000000, seed))
               for seed in (1, 2, 3)]
    boards.append(("generated board of 20 MB", generated_board(board_tool, 20000000, 4)))
    for what, make in boards:
        with TempDir() as work:
            result = run_pipe(listgen, make(work), work)
            if check_exit(ck, result, 0, what):
                ck.equal(stderr_lines(ck, result.err, what), [], f"{what}: stderr")
    shapes = ("short-lines", "separators", "one-inexact", "shared-codes", "lf-only", "early-eof",
              "long-lines", "all-skipped", "no-match", "many-endings")
    for shape in shapes:
        with TempDir() as work:
            subprocess.run([shape_tool, shape, work, "2000000"], check=True,
                           stdout=subprocess.DEVNULL)
            result = run_pipe(listgen, [os.path.join(work, "LISTGEN.CFG")], work)
            said = [line for line in stderr_lines(ck, result.err, shape)
                    if any(words in line for words in MISTAKE_WORDS)]
            expected = [ON_PURPOSE[shape]] if shape in ON_PURPOSE else []
            ck.equal([next((words for words in expected if words in line), line)
                      for line in said], expected, f"shape {shape}: warnings about mistakes")


def case_good_board(listgen, ck):
    with TempDir() as work:
        write_board(work, Board("good", 0, []))
        result = run_pipe(listgen, ["LISTGEN.CFG"], work)
        check_exit(ck, result, 0, "good board")
        ck.equal(result.err, b"", "stderr of a good board")
        check_transcript(ck, result.out, expected_transcript_lines(), "good board")
        check_bulletin(ck, os.path.join(work, "BULLETIN.TXT"))


def case_line_end_advice(listgen, ck):
    """The command that a warning about LF line ends suggests, run on the file
    when it mixes CR LF and LF lines (as an editor that writes LF leaves it
    after a few changes), gives each line one CR: none doubled, none missing,
    and the board then runs without a word on stderr."""
    marker = "convert it to CR LF with: "
    for board_name, name, good in (
            ("config-lf-only", "LISTGEN.CFG", cfg_lines(*GOOD_CFG)),
            ("category-list-lf-only-unquoted", "CATS.LST", cats_bytes())):
        board = next(b for b in BOARDS if b.name == board_name)
        with TempDir() as work:
            write_board(work, board)
            said = [line.split(marker, 1)[1] for line in stderr_lines(ck, board.run(listgen, work).err,
                                                                      board_name)
                    if marker in line]
            if not ck.equal(len(said), 1, f"{board_name}: warnings that suggest a command"):
                continue
            lines = good.split(b"\r\n")[:-1]
            mixed = b"".join(line + (b"\n" if i % 2 else b"\r\n") for i, line in enumerate(lines))
            write(os.path.join(work, name), mixed)
            subprocess.run(["sh", "-c", said[0]], cwd=work, check=True, timeout=RUN_TIMEOUT)
            ck.equal(read(os.path.join(work, name)), good, f"{board_name}: {said[0]} on a mixed file")
            result = run_pipe(listgen, ["LISTGEN.CFG"], work)
            check_exit(ck, result, 0, f"{board_name}: the mended board")
            ck.equal(result.err, b"", f"{board_name}: stderr of the mended board")


def case_help_version(listgen, ck):
    with TempDir() as work:
        write_board(work, Board("good", 0, []))
        before = {name: read(os.path.join(work, name)) for name in os.listdir(work)}
        usage = "Usage: listgen [--strict] [CONFIG-FILE]"
        for argument, first_line in (("--help", usage), ("-h", usage),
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
        for needed in ("man listgen", "Exit status: 0", "listgen --check [--strict] [CONFIG-FILE]"):
            ck.expect(needed in help_text, f"--help does not mention {needed!r}: {help_text!r}")
        # Shorter than 5 characters: the default configuration, LISTGEN.CFG.
        for argument in ("/?", "-H"):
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


def case_killed_run(listgen, ck):
    """The bulletin is a terminal whose output is stopped (XOFF): the run
    blocks writing it, is killed, and its log holds the lines."""
    with TempDir() as work:
        categories = dirs(60)
        files = [(f"F{i:04d}.ZIP", 1000 + i, c) for i, (_d, c, _t) in enumerate(categories)]
        master, slave = os.openpty()
        terminal = os.ttyname(slave)
        os.close(slave)
        write(os.path.join(work, "LISTGEN.CFG"), cfg_lines("CATDIR CATS.LST", "FMSDIR FMS.LST",
                                                           "OUTPUTFILE " + terminal))
        write(os.path.join(work, "CATS.LST"), cats_bytes(categories))
        write(os.path.join(work, "FMS.LST"), fms_bytes(files))
        # Held open, so that the terminal keeps its settings; XOFF stops its output.
        holder = os.open(terminal, os.O_RDWR | os.O_NOCTTY)
        os.write(master, b"\x13")
        log_path = os.path.join(work, "listgen.log")
        try:
            with open(log_path, "wb") as log:
                process = subprocess.Popen([listgen, "LISTGEN.CFG"], cwd=work, env=clean_env(),
                                           stdin=subprocess.DEVNULL, stdout=log,
                                           stderr=subprocess.DEVNULL)
            expected = expected_transcript_lines(output=terminal.upper(), categories=categories,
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
                    break  # the log no longer grows: the run waits on the terminal
            ck.require(process.poll() is None,
                       f"the run did not wait on the terminal (status {process.returncode})")
            process.send_signal(signal.SIGKILL)
            process.wait()
        finally:
            os.close(holder)
            os.close(master)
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
        "check": case_check,
        "uncounted": case_uncounted,
        "quiet-boards": case_quiet_boards,
        "strict": case_strict,
        "unwritable-directory": case_unwritable_directory,
        "transcript-lost": case_transcript_lost,
        "line-end-advice": case_line_end_advice,
        "help-version": case_help_version,
        "killed-run": case_killed_run,
    }))
