#!/usr/bin/env python3
"""The screens of listgen on a real terminal: a tmux pane of 80 x 25.

Each case starts its own tmux server, runs the binary in a pane (TERM as tmux
sets it, a UTF-8 locale), records the exit status, prints AFTER once the binary
has ended and captures the pane with and without colour escapes. The capture's
SGR sequences are turned back into PC colour numbers per cell.

Cases:
  normal-run       title box, settings report, count line, rows, total, Bye...,
                   the colours of each, and default colours after the run
  no-color         NO_COLOR=1: the same characters at the same places, no colour
  missing-config   the error report for a missing configuration file, status 53
  missing-catlist  the entry check line for a missing category list, status 53,
                   no bulletin written
  missing-listing  the same for a missing FMS listing; the old bulletin is kept
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import (ANNOUNCEMENT, BLACK, BOX_BOTTOM, BOX_TOP, COUNT_LABEL, OLD_BULLETIN,  # noqa: E402
                     REPORT_LABELS, TITLE_START, ADVICE, CATEGORIES, TempDir, Tmux, check_blank,
                     check_bulletin, check_cells, leftover_temporaries, main, pane_command,
                     parse_capture, read, read_rc, row_text, screen_row, tallies, write_board)


def run_in_pane(ck, listgen, workdir, cwd, args, env_assignments=()):
    """Runs the binary in a fresh tmux pane; returns (rc, screen, plain lines)."""
    rc_file = os.path.join(workdir, "rc.txt")
    with Tmux(workdir) as tmux:
        tmux.start(pane_command(listgen, args, cwd, rc_file, env_assignments))
        finished = tmux.wait_for(rc_file)
        coloured = tmux.capture(True)
        plain = tmux.capture(False)
    ck.require(finished, "the run did not finish in the pane (no AFTER); pane shows:\n" + plain)
    screen = parse_capture(coloured)
    plain_lines = plain.split("\n")[:25]
    # The colour capture, its escapes taken out, shows what the plain capture shows.
    for row in range(1, 26):
        shown = plain_lines[row - 1] if row <= len(plain_lines) else ""
        ck.equal(row_text(screen, row).rstrip(), shown.rstrip(),
                 f"capture with -e against capture without it, row {row}")
    return read_rc(rc_file), screen, plain_lines


def expected_normal_screen():
    """(row, column, text, fg, bg) pieces of a normal run on an 80 x 25 pane."""
    pieces = [(1, 1, BOX_TOP, 15, 3), (3, 1, BOX_BOTTOM, 15, 3)]
    values = ["LISTGEN.CFG ", "CATS.LST", "FMS.LST", "BULLETIN.TXT"]
    for row, ((label, leader), value) in enumerate(zip(REPORT_LABELS, values), 4):
        pieces += [(row, 1, label, 11, BLACK), (row, 1 + len(label), leader, 5, BLACK),
                   (row, 52, value, 14, BLACK)]
    pieces += [(8, 1, COUNT_LABEL[0], 11, BLACK), (8, 33, COUNT_LABEL[1], 5, BLACK),
               (8, 52, str(len(CATEGORIES)), 14, BLACK), (9, 1, ANNOUNCEMENT, 13, BLACK)]
    rows = tallies()
    row = 11
    for tally in rows:
        pieces.append((row, 1, screen_row(*tally), 15, BLACK))
        row += 1
    pieces.append((row, 1, " Total Files... " + str(sum(t[2] for t in rows)), 15, BLACK))
    pieces.append((row + 1, 1, "Bye...", 7, BLACK))
    pieces.append((row + 2, 1, "AFTER", None, None))
    return pieces


def check_normal_screen(ck, screen, colour):
    pieces = expected_normal_screen()
    ends = {}
    for row, column, text, fg, bg in pieces:
        if not colour:
            fg, bg = None, None
        check_cells(ck, screen, row, column, text, fg, bg, "normal run")
        ends[row] = max(ends.get(row, 0), column + len(text) - 1)
    # The title line: 78 characters in bright white on cyan, starting with the title.
    title = row_text(screen, 2)[:78]
    ck.expect(title.startswith(TITLE_START), f"title line should start {TITLE_START!r}: {title!r}")
    check_cells(ck, screen, 2, 1, title, 15 if colour else None, 3 if colour else None, "title line")
    ends[2] = 78
    # Columns 79-80 of the box rows are not written; every row is blank past its text.
    for row in range(1, 26):
        end = ends.get(row, 0)
        if end < 80:
            check_blank(ck, screen, row, end + 1, 80, "normal run",
                        (0, None) if colour else (None,))


def case_normal_run(listgen, ck):
    with TempDir() as work:
        board = os.path.join(work, "board")
        os.mkdir(board)
        write_board(board)
        rc, screen, _ = run_in_pane(ck, listgen, work, board, ["LISTGEN.CFG"])
        ck.equal(rc, 0, "exit status")
        check_normal_screen(ck, screen, colour=True)
        check_bulletin(ck, os.path.join(board, "BULLETIN.TXT"))


def case_no_color(listgen, ck):
    with TempDir() as work:
        board = os.path.join(work, "board")
        os.mkdir(board)
        write_board(board)
        rc, screen, plain = run_in_pane(ck, listgen, work, board, ["LISTGEN.CFG"],
                                        ["NO_COLOR=1"])
        ck.equal(rc, 0, "exit status with NO_COLOR=1")
        coloured = [(r, c, cell) for r, line in enumerate(screen, 1)
                    for c, cell in enumerate(line, 1)
                    if cell.fg is not None or cell.bg is not None or cell.bold]
        ck.expect(not coloured, f"NO_COLOR=1: cells with a colour or attribute: {coloured[:5]}")
        check_normal_screen(ck, screen, colour=False)
        os.unlink(os.path.join(work, "rc.txt"))
        rc2, _, plain_colour = run_in_pane(ck, listgen, work, board, ["LISTGEN.CFG"])
        ck.equal(rc2, 0, "exit status without NO_COLOR")
        for row in range(25):
            ck.equal(plain[row].rstrip(), plain_colour[row].rstrip(),
                     f"row {row + 1} with NO_COLOR=1 against the coloured run")


def case_missing_config(listgen, ck):
    with TempDir() as work:
        empty = os.path.join(work, "empty")
        os.mkdir(empty)
        rc, screen, plain = run_in_pane(ck, listgen, work, empty, ["NOSUCH.CFG"])
        ck.equal(rc, 53, "exit status for a missing configuration file")
        line = " ERROR 53, FILE NOT ACCESSABLE "
        ck.equal(len(line), 31, "length of the error line")
        check_cells(ck, screen, 1, 1, line, 15, 4, "error line")
        check_blank(ck, screen, 1, 32, 80, "rest of the error row")
        check_blank(ck, screen, 2, 1, 18, "advice row before column 19")
        check_cells(ck, screen, 2, 19, ADVICE, 7, BLACK, "advice line")
        check_blank(ck, screen, 2, 19 + len(ADVICE), 80, "advice row after the advice")
        check_cells(ck, screen, 3, 1, "AFTER", None, None, "text printed after the run")
        check_blank(ck, screen, 3, 6, 80, "row 3 after AFTER")
        for row in range(4, 26):
            check_blank(ck, screen, row, 1, 80, "below the error report")
        ck.equal(os.listdir(empty), [], "files left in the current directory")


def check_entry_failure(ck, screen, dots, value):
    check_cells(ck, screen, 1, 1, " Checking for valid Entries.", 11, BLACK, "progress line")
    column = 29
    if dots == 2:
        check_cells(ck, screen, 1, 29, ".", 7, BLACK, "second dot of the progress line")
        column = 30
    text = " No " + value + " Found! "
    check_cells(ck, screen, 1, column, text, 7, BLACK, "not-found text")
    check_blank(ck, screen, 1, column + len(text), 80, "rest of row 1")
    check_cells(ck, screen, 2, 1, "AFTER", None, None, "text printed after the run")
    for row in range(3, 26):
        check_blank(ck, screen, row, 1, 80, "below the progress line")


def case_missing_catlist(listgen, ck):
    with TempDir() as work:
        board = os.path.join(work, "board")
        os.mkdir(board)
        write_board(board, catdir="NOCATS.LST")
        rc, screen, _ = run_in_pane(ck, listgen, work, board, ["LISTGEN.CFG"])
        ck.equal(rc, 53, "exit status for a missing category list")
        check_entry_failure(ck, screen, 1, "NOCATS.LST")
        ck.expect(not os.path.exists(os.path.join(board, "BULLETIN.TXT")),
                  "a bulletin was written although the category list is missing")
        ck.equal(leftover_temporaries(board), [], "temporary files left")


def case_missing_listing(listgen, ck):
    with TempDir() as work:
        board = os.path.join(work, "board")
        os.mkdir(board)
        write_board(board, fmsdir="NOFMS.LST", old_bulletin=OLD_BULLETIN)
        rc, screen, _ = run_in_pane(ck, listgen, work, board, ["LISTGEN.CFG"])
        ck.equal(rc, 53, "exit status for a missing FMS listing")
        check_entry_failure(ck, screen, 2, "NOFMS.LST")
        ck.equal(read(os.path.join(board, "BULLETIN.TXT")), OLD_BULLETIN, "the old bulletin")
        ck.equal(leftover_temporaries(board), [], "temporary files left")


if __name__ == "__main__":
    sys.exit(main({
        "normal-run": case_normal_run,
        "no-color": case_no_color,
        "missing-config": case_missing_config,
        "missing-catlist": case_missing_catlist,
        "missing-listing": case_missing_listing,
    }))
