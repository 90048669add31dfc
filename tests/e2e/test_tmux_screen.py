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
  scrolling        a pane of 8 rows: the screen scrolls, the last lines stay in view
  wrapping         report values ending in column 80, longer than a row, or not fitting
  scrolling-wrapping  the same values on a pane of 7 rows, scrolling under them
  wrap-not-found   a not-found text too long for row 1 starts on row 2
  missing-config   the error report for a missing configuration file, status 53
  missing-catlist  the entry check line for a missing category list, status 53,
                   no bulletin written
  missing-listing  the same for a missing FMS listing; the old bulletin is kept
  small-pane       a pane too small for the screen (3 rows, or 79 columns) gets the
                   plain transcript and the run completes
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import (ANNOUNCEMENT, BLACK, BOX_BOTTOM, BOX_TOP, COUNT_LABEL, OLD_BULLETIN,  # noqa: E402
                     REPORT_LABELS, TITLE_START, ADVICE, CATEGORIES, TempDir, Tmux, check_blank,
                     check_bulletin, check_cells, leftover_temporaries, main, pane_command,
                     parse_capture, read, read_rc, row_text, screen_row, tallies, write_board)


def run_in_pane(ck, listgen, workdir, cwd, args, env_assignments=(), rows=25, stderr_file=None):
    """Runs the binary in a fresh 80-column tmux pane, its standard error on
    the pane or in `stderr_file`; returns (rc, screen, plain lines)."""
    rc_file = os.path.join(workdir, "rc.txt")
    if os.path.exists(rc_file):
        os.unlink(rc_file)
    with Tmux(workdir) as tmux:
        tmux.start(pane_command(listgen, args, cwd, rc_file, env_assignments, stderr_file),
                   rows=rows)
        finished = tmux.wait_for(rc_file)
        coloured = tmux.capture(True)
        plain = tmux.capture(False)
    ck.require(finished, "the run did not finish in the pane (no AFTER); pane shows:\n" + plain)
    screen = parse_capture(coloured, rows=rows)
    plain_lines = (plain.split("\n") + [""] * rows)[:rows]
    # The colour capture, its escapes taken out, shows what the plain capture shows.
    for row in range(1, rows + 1):
        shown = plain_lines[row - 1] if row <= len(plain_lines) else ""
        ck.equal(row_text(screen, row).rstrip(), shown.rstrip(),
                 f"capture with -e against capture without it, row {row}")
    return read_rc(rc_file), screen, plain_lines


TITLE = object()  # stands for the title line, whose end is the implementer's text


def report_lines(values):
    """Lines of the settings report for values that fit their rows."""
    lines = []
    for (label, leader), value in zip(REPORT_LABELS, values):
        lines.append([(1, label, 11, BLACK), (1 + len(label), leader, 5, BLACK),
                      (52, value, 14, BLACK)])
    return lines


def tail_lines():
    """From the count line to AFTER, for the standard board."""
    lines = [[(1, COUNT_LABEL[0], 11, BLACK), (33, COUNT_LABEL[1], 5, BLACK),
              (52, str(len(CATEGORIES)), 14, BLACK)],
             [(1, ANNOUNCEMENT, 13, BLACK)], []]
    rows = tallies()
    lines += [[(1, screen_row(*tally), 15, BLACK)] for tally in rows]
    lines.append([(1, " Total Files... " + str(sum(t[2] for t in rows)), 15, BLACK)])
    lines.append([(1, "Bye...", 7, BLACK)])
    lines.append([(1, "AFTER", None, None)])
    return lines


def normal_lines():
    """The lines a normal run shows, pieces of (column, text, fg, bg), AFTER last."""
    box = [[(1, BOX_TOP, 15, 3)], [(1, TITLE, 15, 3)], [(1, BOX_BOTTOM, 15, 3)]]
    return box + report_lines(["LISTGEN.CFG ", "CATS.LST", "FMS.LST", "BULLETIN.TXT"]) + tail_lines()


def stderr_rows(line):
    """A line of standard error as the pane shows it behind the screen:
    wrapped at column 80, in the terminal's own colours, AFTER on the next row."""
    rows = [[(1, line[i:i + 80], None, None)] for i in range(0, len(line), 80)]
    return rows + [[(1, "AFTER", None, None)]]


def missing_file_line(what, directory, number=None, message=None):
    """The stderr line for a file not found in `directory`: with the error
    number and its message when the error report ended the run."""
    end = f": error {number} ({message})" if number else ""
    return f"listgen: {what}: file not found in {os.path.realpath(directory)}{end}"


def check_lines(ck, screen, lines, colour, what, rows=25):
    """Row r of the screen shows lines[r - 1] and is blank past its last piece."""
    for row in range(1, rows + 1):
        pieces = lines[row - 1] if row <= len(lines) else []
        end = 0
        for column, text, fg, bg in pieces:
            if not colour:
                fg, bg = None, None
            if text is TITLE:
                text = row_text(screen, row)[:78]
                ck.expect(text.startswith(TITLE_START),
                          f"{what}: row {row} should be the title line, starting {TITLE_START!r}: "
                          f"{text!r}")
            check_cells(ck, screen, row, column, text, fg, bg, what)
            end = max(end, column + len(text) - 1)
        if end < 80:
            check_blank(ck, screen, row, end + 1, 80, what, (0, None) if colour else (None,))


def check_normal_screen(ck, screen, colour):
    check_lines(ck, screen, normal_lines(), colour, "normal run")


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
        rc2, _, plain_colour = run_in_pane(ck, listgen, work, board, ["LISTGEN.CFG"])
        ck.equal(rc2, 0, "exit status without NO_COLOR")
        for row in range(25):
            ck.equal(plain[row].rstrip(), plain_colour[row].rstrip(),
                     f"row {row + 1} with NO_COLOR=1 against the coloured run")


def case_scrolling(listgen, ck):
    """A pane of 8 rows: the output scrolls, the last 8 lines stay in view."""
    with TempDir() as work:
        board = os.path.join(work, "board")
        os.mkdir(board)
        write_board(board)
        rc, screen, _ = run_in_pane(ck, listgen, work, board, ["LISTGEN.CFG"], rows=8)
        ck.equal(rc, 0, "exit status")
        lines = normal_lines()
        check_lines(ck, screen, lines[-8:], True, "scrolled screen of 8 rows", rows=8)
        check_bulletin(ck, os.path.join(board, "BULLETIN.TXT"))


def wrapping_board(board):
    """A board whose report values sit at the right edge: CATDIR ends exactly in
    column 80 (an empty row follows), FMSDIR is longer than 80 characters (starts
    in column 52 and runs on), OUTPUTFILE does not fit behind its leader (starts
    in column 1 of the next row). Returns (the lines shown, the bulletin path)."""
    cat_dir, fms_dirs = "ABCDEFGHIJKLMNOPQRST", ["D" * 45, "E" * 36]
    os.makedirs(os.path.join(board, cat_dir))
    os.makedirs(os.path.join(board, *fms_dirs))
    catdir = cat_dir + "\\CATS.LST"                       # 29 characters
    fmsdir = "\\".join(fms_dirs) + "\\FMS.LST"            # 90 characters
    output = "B" * 40 + ".TXT"                             # 44 characters
    assert (len(catdir), len(fmsdir), len(output)) == (29, 90, 44)
    write_board(board, catdir=catdir, fmsdir=fmsdir, output=output)
    os.rename(os.path.join(board, "CATS.LST"), os.path.join(board, cat_dir, "CATS.LST"))
    os.rename(os.path.join(board, "FMS.LST"), os.path.join(board, *fms_dirs, "FMS.LST"))
    labels = REPORT_LABELS
    lines = normal_lines()[:3] + report_lines(["LISTGEN.CFG "])
    lines += [[(1, labels[1][0], 11, BLACK), (19, labels[1][1], 5, BLACK), (52, catdir, 14, BLACK)],
              [],
              [(1, labels[2][0], 11, BLACK), (18, labels[2][1], 5, BLACK),
               (52, fmsdir[:29], 14, BLACK)],
              [(1, fmsdir[29:], 14, BLACK)],
              [(1, labels[3][0], 11, BLACK), (28, labels[3][1], 5, BLACK)],
              [(1, output, 14, BLACK)]]
    return lines + tail_lines(), os.path.join(board, output)


def case_wrapping(listgen, ck):
    with TempDir() as work:
        board = os.path.join(work, "board")
        lines, bulletin = wrapping_board(board)
        rc, screen, _ = run_in_pane(ck, listgen, work, board, ["LISTGEN.CFG"])
        ck.equal(rc, 0, "exit status")
        check_lines(ck, screen, lines, True, "report with long values")
        check_bulletin(ck, bulletin)


def case_scrolling_wrapping(listgen, ck):
    """The long values on a pane of 7 rows: values end in column 80 of the bottom
    row, and the screen scrolls under them."""
    with TempDir() as work:
        board = os.path.join(work, "board")
        lines, bulletin = wrapping_board(board)
        rc, screen, _ = run_in_pane(ck, listgen, work, board, ["LISTGEN.CFG"], rows=7)
        ck.equal(rc, 0, "exit status")
        check_lines(ck, screen, lines[-7:], True, "long values on 7 rows", rows=7)
        check_bulletin(ck, bulletin)


def case_wrap_not_found(listgen, ck):
    """A not-found text that does not fit behind the progress text starts in
    column 1 of row 2."""
    with TempDir() as work:
        board = os.path.join(work, "board")
        os.mkdir(board)
        value = "N" * 46 + ".LST"
        write_board(board, catdir=value)
        rc, screen, _ = run_in_pane(ck, listgen, work, board, ["LISTGEN.CFG"])
        ck.equal(rc, 53, "exit status")
        lines = [[(1, " Checking for valid Entries.", 11, BLACK)],
                 [(1, " No " + value + " Found! ", 7, BLACK)]]
        lines += stderr_rows(missing_file_line("CATDIR " + value, board))
        check_lines(ck, screen, lines, True, "long not-found text, stderr shown below it")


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
        error_rows = stderr_rows(missing_file_line("NOSUCH.CFG", empty, 53, "FILE NOT ACCESSABLE"))
        check_lines(ck, screen[2:], error_rows, True, "stderr shown below the error report",
                    rows=23)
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
        errors = os.path.join(work, "stderr.txt")
        rc, screen, _ = run_in_pane(ck, listgen, work, board, ["LISTGEN.CFG"], stderr_file=errors)
        ck.equal(rc, 53, "exit status for a missing category list")
        check_entry_failure(ck, screen, 1, "NOCATS.LST")
        ck.equal(read(errors).decode(), missing_file_line("CATDIR NOCATS.LST", board) + "\n",
                 "stderr redirected to a file")
        ck.expect(not os.path.exists(os.path.join(board, "BULLETIN.TXT")),
                  "a bulletin was written although the category list is missing")
        ck.equal(leftover_temporaries(board), [], "temporary files left")


def case_missing_listing(listgen, ck):
    with TempDir() as work:
        board = os.path.join(work, "board")
        os.mkdir(board)
        write_board(board, fmsdir="NOFMS.LST", old_bulletin=OLD_BULLETIN)
        errors = os.path.join(work, "stderr.txt")
        rc, screen, _ = run_in_pane(ck, listgen, work, board, ["LISTGEN.CFG"], stderr_file=errors)
        ck.equal(rc, 53, "exit status for a missing FMS listing")
        check_entry_failure(ck, screen, 2, "NOFMS.LST")
        ck.equal(read(errors).decode(), missing_file_line("FMSDIR NOFMS.LST", board) + "\n",
                 "stderr redirected to a file")
        ck.equal(read(os.path.join(board, "BULLETIN.TXT")), OLD_BULLETIN, "the old bulletin")
        ck.equal(leftover_temporaries(board), [], "temporary files left")


def case_small_pane(listgen, ck):
    """A terminal lower than 4 rows or narrower than 80 columns cannot hold the
    screen (the settings report is placed on row 4): the transcript is written."""
    for cols, rows in ((80, 3), (79, 25)):
        with TempDir() as work:
            board = os.path.join(work, "board")
            os.mkdir(board)
            write_board(board)
            rc_file = os.path.join(work, "rc.txt")
            with Tmux(work) as tmux:
                tmux.start(pane_command(listgen, ["LISTGEN.CFG"], board, rc_file), cols=cols,
                           rows=rows)
                finished = tmux.wait_for(rc_file)
                plain = tmux.capture(False)
            what = f"pane of {cols} x {rows}"
            ck.require(finished, f"{what}: the run did not finish; pane shows:\n" + plain)
            ck.equal(read_rc(rc_file), 0, f"{what}: exit status")
            shown = [line.rstrip() for line in plain.split("\n") if line.strip()]
            ck.expect("Bye..." in shown, f"{what}: no Bye... line in view: {shown}")
            check_bulletin(ck, os.path.join(board, "BULLETIN.TXT"))


if __name__ == "__main__":
    sys.exit(main({
        "normal-run": case_normal_run,
        "no-color": case_no_color,
        "scrolling": case_scrolling,
        "wrapping": case_wrapping,
        "scrolling-wrapping": case_scrolling_wrapping,
        "wrap-not-found": case_wrap_not_found,
        "missing-config": case_missing_config,
        "missing-catlist": case_missing_catlist,
        "missing-listing": case_missing_listing,
        "small-pane": case_small_pane,
    }))
