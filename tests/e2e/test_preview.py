#!/usr/bin/env python3
"""`listgen --preview`: the bulletin shown as the board shows it.

Each case copies the example board of the source tree into a directory of
its own and writes its bulletin with a run of the program first.

Cases:
  tmux-cells       the preview in a tmux pane of 80 x 25, cell by cell: the glyph of
                   every byte, the PC colour each colour code sets from there on, on
                   black, {CN and {RC in reverse video, nothing coloured past a line;
                   the README's block is what the preview shows
  colour-choice    a pipe, a pseudo-terminal, NO_COLOR, TERM=dumb and --color=...:
                   SGR colours where the choice says, else plain text: the glyphs,
                   LF line ends, no brace code and no escape sequence
  check-preview    --check --preview after a change to the listing shows the new
                   figures, and the old bulletin is unchanged, with no temporary left
  missing-bulletin no bulletin, or one this user may not read: the error on stderr
                   with its exit status (53, 70), and nothing on standard output
"""

import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import (CSI, TempDir, Tmux, check_exit, check_transcript_safety, clean_env,  # noqa: E402
                     glyph, leftover_temporaries, main, pane_command, parse_capture, read,
                     read_rc, run_pipe, run_pty, stderr_lines)

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CONFIG = "examples/board/LISTGEN.CFG"
BULLETIN = os.path.join("examples", "board", "BULLETIN.TXT")
NOBODY = 65534  # the user a root case runs as, whom permission bits bind
HEX = b"0123456789ABCDEF"
DATE = re.compile(r"\d\d-\d\d-\d{4}")


def example_board(listgen, work, ck):
    """The example board in `work`/examples/board, with the bulletin its run writes."""
    os.mkdir(os.path.join(work, "examples"))
    shutil.copytree(os.path.join(ROOT, "examples", "board"), os.path.join(work, "examples", "board"),
                    ignore=shutil.ignore_patterns("BULLETIN.TXT"))
    check_exit(ck, run_pipe(listgen, [CONFIG], work), 0, "the run that writes the bulletin")
    return read(os.path.join(work, BULLETIN))


def preview_lines(bulletin):
    """What the preview of `bulletin` shows, worked out here: per line the
    cells (glyph, PC colour, reversed), the colour codes taken out and held
    from one line to the next, {CN and {RC shown reversed."""
    data = bulletin.split(b"\x1a")[0]
    lines = re.split(rb"\r\n?", data)
    if lines and lines[-1] == b"":
        lines.pop()
    colour, shown = 7, []
    for line in lines:
        cells, i = [], 0
        while i < len(line):
            code = line[i:i + 3]
            if code[:2] == b"{C" and len(code) == 3 and code[2] in HEX:
                colour = HEX.index(code[2])
            elif code in (b"{CN", b"{RC"):
                cells += [(chr(byte), colour, True) for byte in code]
            else:
                cells.append((glyph(line[i]), colour, False))
                i += 1
                continue
            i += 3
        shown.append(cells)
    return shown


def plain_text(lines):
    """The preview without colour: the text of the cells that are no code."""
    return "".join("".join(ch for ch, _, reverse in cells if not reverse) + "\n" for cells in lines)


def pane_rows(lines, columns=80):
    """The rows of a pane that the lines fill, each wrapped at `columns`."""
    rows = []
    for cells in lines:
        rows += [cells[i:i + columns] for i in range(0, max(len(cells), 1), columns)]
    return rows


def shown_as_on_posix(cell, ch, fg, reverse):
    """A cell of the VT terminal: its glyph in its colour on black, a code reversed."""
    return (cell.ch, cell.fg, cell.bg, cell.reverse) == (ch, fg, 0, reverse)


def preview_in_pane(listgen, ck, work):
    """The example board's bulletin and the pane's cells after --preview in a
    tmux pane of 80 x 25."""
    expected = preview_lines(example_board(listgen, work, ck))
    rc_file = os.path.join(work, "rc.txt")
    with Tmux(work) as tmux:
        tmux.start(pane_command(listgen, ["--preview", CONFIG], work, rc_file))
        finished = tmux.wait_for(rc_file)
        screen = parse_capture(tmux.capture(True))
    ck.require(finished, "the preview did not finish in the pane")
    ck.equal(read_rc(rc_file), 0, "exit status")
    return expected, screen


def check_pane(ck, expected, screen, shown_as):
    """Each row of the pane shows the cells of the preview, wrapped at column
    80, as `shown_as` says a cell shows (glyph, colour, reversed), and is
    blank past them in the terminal's colours; AFTER follows."""
    rows = pane_rows(expected)
    ck.require(len(rows) < 25, f"the example's preview takes {len(rows)} rows of the pane")
    for number, cells in enumerate(rows, 1):
        shown = screen[number - 1]
        for column, (ch, fg, reverse) in enumerate(cells, 1):
            cell = shown[column - 1]
            ck.expect(shown_as(cell, ch, fg, reverse),
                      f"row {number}, column {column}: {cell}, expected {ch!r} in {fg} on 0"
                      f"{', reversed' if reverse else ''}")
        rest = shown[len(cells):]
        ck.expect(all(c.ch == " " and c.bg is None and not c.reverse for c in rest),
                  f"row {number}: past the line, not blank in the terminal's colours: "
                  f"{[c for c in rest if c.ch != ' ' or c.bg is not None][:3]}")
    after = "".join(c.ch for c in screen[len(rows)])
    ck.expect(after.startswith("AFTER"), f"row {len(rows) + 1}: {after!r}, not AFTER")


def case_tmux_cells(listgen, ck):
    with TempDir() as work:
        expected, screen = preview_in_pane(listgen, ck, work)
        check_pane(ck, expected, screen, shown_as_on_posix)
        # What the cells must show, written out: the frame in light magenta,
        # the date line's {CN reversed in light green, the footer's {RC in light blue.
        ck.equal([(c.ch, c.fg) for c in screen[0][:2]], [("\u2554", 13), ("\u2550", 13)], "row 1")
        ck.equal([(c.ch, c.fg, c.reverse) for c in screen[1][16:20]],
                 [(" ", 10, False), ("{", 10, True), ("C", 10, True), ("N", 10, True)], "row 2")
        ck.equal([(c.ch, c.fg, c.reverse) for c in screen[16][78:80] + screen[17][:2]],
                 [("\u255D", 9, False), ("{", 9, True), ("R", 9, True), ("C", 9, True)],
                 "the footer's {RC, wrapped at column 80")
        check_readme_block(ck, expected)


def check_readme_block(ck, expected):
    """The README's block after "The example board's preview" is the
    preview's text, the codes in place, but for the date."""
    readme = read(os.path.join(ROOT, "README.md")).decode("utf-8")
    anchor = "The example board's preview"
    ck.require(anchor in readme, f"README.md does not say {anchor!r}")
    found = re.search(r"\n```\n(\u2554[^`]*)```\n", readme[readme.index(anchor):])
    ck.require(found, f"README.md shows no block of the preview after {anchor!r}")
    text = "".join("".join(ch for ch, _, _ in cells) + "\n" for cells in expected)
    ck.equal(DATE.sub("MM-DD-YYYY", found.group(1)), DATE.sub("MM-DD-YYYY", text),
             "the README's block of the preview")


def sgr_pieces(data):
    return [m.group(0) for m in CSI.finditer(data) if m.group(2) == b"m"]


def colour_choices():
    """(what, output, options, environment, coloured) of each way to run the
    preview that decides whether it is coloured."""
    term = clean_env(TERM="xterm")
    return [
        ("a pipe", "pipe", [], clean_env(), False),
        ("a pipe, --color=auto", "pipe", ["--color=auto"], clean_env(TERM="xterm"), False),
        ("a pipe, --color=always", "pipe", ["--color=always"], clean_env(), True),
        ("a terminal", "pty", [], term, True),
        ("a terminal, NO_COLOR=1", "pty", [], clean_env(TERM="xterm", NO_COLOR="1"), False),
        ("a terminal, NO_COLOR empty", "pty", [], clean_env(TERM="xterm", NO_COLOR=""), True),
        ("a terminal, TERM=dumb", "pty", [], clean_env(TERM="dumb"), False),
        ("a terminal, TERM unset", "pty", [], clean_env(), False),
        ("a terminal, --color=never", "pty", ["--color=never"], term, False),
        ("a terminal, NO_COLOR=1, --color=always", "pty", ["--color=always"],
         clean_env(TERM="xterm", NO_COLOR="1"), True),
    ]


def check_colour_choices(listgen, ck, outputs):
    """The preview is coloured, or plain text, as each way of colour_choices
    on one of `outputs` ("pipe", "pty") says."""
    with TempDir() as work:
        expected = preview_lines(example_board(listgen, work, ck))
        plain = plain_text(expected)
        for what, output, options, env, coloured in colour_choices():
            if output not in outputs:
                continue
            arguments = ["--preview", *options, CONFIG]
            if output == "pipe":
                result = run_pipe(listgen, arguments, work, env=env)
            else:
                result = run_pty(listgen, arguments, work, env)
            if not check_exit(ck, result, 0, what):
                continue
            ck.equal(result.err, b"", f"{what}: stderr")
            if not coloured:
                text = check_transcript_safety(ck, result.out, what)
                ck.equal(text, plain, f"{what}: the plain text")
                continue
            sgr = sgr_pieces(result.out)
            ck.expect(b"\x1b[0;95;40m" in sgr and b"\x1b[0;92;40;7m" in sgr,
                      f"{what}: no light magenta frame or reversed light green {{CN: {sgr[:6]}")
            ck.equal(CSI.sub(b"", result.out).decode("utf-8"),
                     "".join("".join(ch for ch, _, _ in cells) + "\n" for cells in expected),
                     f"{what}: the text between the colours")
            ck.expect(result.out.endswith(b"\x1b[0m\n"), f"{what}: the colours are not reset")


def case_colour_choice(listgen, ck):
    check_colour_choices(listgen, ck, ("pipe", "pty"))


def case_check_preview(listgen, ck):
    with TempDir() as work:
        old = example_board(listgen, work, ck)
        listing = os.path.join(work, "examples", "board", "FMS.LST")
        with open(listing, "ab") as f:  # category 11 gets its first file
            f.write(b"NEWFILE.ZIP 123456789 01-02-26 a file the board just got          HAM\r\n")
        cats = read(os.path.join(work, "examples", "board", "CATS.LST")).decode("cp437")
        ck.require('11,HAM,"Amateur Radio"' in cats, "the example board has no category 11 HAM")
        before = os.stat(os.path.join(work, BULLETIN))
        result = run_pipe(listgen, ["--check", "--preview", CONFIG], work)
        check_exit(ck, result, 0, "--check --preview")
        ck.equal(result.err, b"", "stderr")
        text = check_transcript_safety(ck, result.out, "--check --preview")
        ck.expect("Total Files:  345\n" in text, f"the new total is not shown:\n{text}")
        ck.expect(re.search(r"\n\u2551  11\) Amateur Radio\.+1\.\.123,456,789 \u2551\n", text),
                  f"no row for the new category's one file:\n{text}")
        ck.equal(read(os.path.join(work, BULLETIN)), old, "the bulletin")
        after = os.stat(os.path.join(work, BULLETIN))
        ck.equal((after.st_ino, after.st_mtime_ns), (before.st_ino, before.st_mtime_ns),
                 "the bulletin's inode and time")
        ck.equal(leftover_temporaries(os.path.join(work, "examples", "board")), [],
                 "temporaries left")
        shown_now = run_pipe(listgen, ["--preview", CONFIG], work)
        ck.equal(shown_now.out.decode("utf-8"), plain_text(preview_lines(old)),
                 "--preview afterwards: the old bulletin")


def case_missing_bulletin(listgen, ck):
    with TempDir() as work:
        example_board(listgen, work, ck)
        bulletin = os.path.join(work, BULLETIN)
        directory = os.path.realpath(os.path.dirname(bulletin))
        prepare = None
        if os.geteuid() == 0:  # root reads any file: run as a user the bits bind
            for path in (work, os.path.dirname(directory), directory):
                os.chmod(path, 0o755)
            prepare = lambda: (os.setgroups([]), os.setgid(NOBODY), os.setuid(NOBODY))  # noqa: E731
        os.chmod(bulletin, 0o200)
        named = "listgen: OUTPUTFILE EXAMPLES\\BOARD\\BULLETIN.TXT: "
        result = run_pipe(listgen, ["--preview", CONFIG], work, prepare=prepare)
        check_exit(ck, result, 70, "an unreadable bulletin")
        lines = stderr_lines(ck, result.err, "an unreadable bulletin")
        ck.expect(len(lines) == 1 and lines[0].startswith(named) and
                  lines[0].endswith(": error 70 (FILE LOCK)"), f"stderr: {lines}")
        ck.equal(result.out, b"", "standard output with an unreadable bulletin")
        os.unlink(bulletin)
        for options in ([], ["--color=always"]):
            what = " ".join(["--preview", *options]) + " without a bulletin"
            result = run_pipe(listgen, ["--preview", *options, CONFIG], work)
            check_exit(ck, result, 53, what)
            ck.equal(stderr_lines(ck, result.err, what),
                     [named + f"file not found in {directory}: error 53 (FILE NOT ACCESSABLE)"],
                     f"{what}: stderr")
            ck.equal(result.out, b"", f"{what}: standard output")


if __name__ == "__main__":
    sys.exit(main({
        "tmux-cells": case_tmux_cells,
        "colour-choice": case_colour_choice,
        "check-preview": case_check_preview,
        "missing-bulletin": case_missing_bulletin,
    }))
