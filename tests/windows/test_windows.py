#!/usr/bin/env python3
"""End-to-end cases of listgen.exe under Wine: transcript (standard output on a
pipe), exit status and bulletin bytes.

    python3 -B test_windows.py <listgen.exe runner> <case>...|all
    python3 -B test_windows.py --windows-names <POSIX script> <runner> <case>...|all

The runner is a command that runs listgen.exe under Wine (run.sh writes it);
WINEPREFIX names the Wine prefix, whose drive C is a directory drive_c in it.
LISTGEN_POSIX names the POSIX build, whose results the example board must match;
LISTGEN_ZIP the Windows zip; LISTGEN_EXE, in the runner's environment, another
listgen.exe for the runner to run.

Cases:
  example-board     the example board: transcript, exit status and bulletin the
                    same bytes as the POSIX build's (the date line aside)
  drive-c-board     a DOS configuration naming C:\\RBBS\\... on the prefix's drive C,
                    the board's names in lower case; the same board through a
                    LISTGEN_DRIVE_<letter> mapping of its host directory
  missing-drive     a drive the machine does not have: error 68 for the configuration
                    and the bulletin, "No ... Found!" for an input
  missing-directory a missing directory: error 76, the old bulletin kept
  case-only-name    names that differ from the host's only in case are the same file
  code-page-names   a code page 437 name in the configuration (K\x8eTS.LST) and a
                    Unicode one on the command line (käts.cfg) are the host's KÄTS.*
  read-only-folder  a bulletin in a folder where no file may be created: error 75,
                    the old bulletin kept, no temporary file
  linked-bulletin   a bulletin that is a symbolic link (to a file beside it, in another
                    folder, through a second link) is replaced at its target: the
                    links stay, no temporary is left (the links are the host's: Wine
                    8 shows them to Windows programs as the files they point to, and
                    makes no link of its own)
  long-path         settings and a configuration name longer than 260 characters,
                    absolute and relative: the board is read and its bulletin replaced
  failed-write      errors after the header was written keep the old bulletin byte
                    for byte, and leave none when there was none
  console-screens   the screens in a console window (a tmux pane, which Wine's console
                    draws on): every case of the POSIX build's tmux suite, run on
                    listgen.exe, with the directories its stderr lines name in
                    Windows' form; see the case for the one way Wine differs
  console-preview   --preview in a console window (a tmux pane): each glyph in its
                    colour on black, {CN and {RC black on their colour, as the
                    console has no reverse video; a pipe gets plain text or, with
                    --color=always, VT colours; --check --preview writes nothing
  transcript-streams  the POSIX build's transcript cases: output to a pipe or a file,
                    closed standard streams, a full disk or a broken pipe as output
  threaded-scan     listings over 32 MB, read at offsets by several threads: the
                    POSIX build's cases, but the one that limits the address space
  zip-package       the zip (LISTGEN_ZIP) holds listgen.exe, README.txt (CR LF lines,
                    the README's Task Scheduler command and drive-letter mapping),
                    the README, the licence when the source has one, and the example
                    board, on which the zip's listgen.exe runs as it unpacks

Where Wine differs from Windows in a way that matters, the case says so.
"""

import importlib
import os
import re
import shutil
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from e2e_lib import (OLD_BULLETIN, SkipCase, TempDir, cats_bytes, cfg_bytes,  # noqa: E402
                     check_bulletin, check_exit, clean_env, fms_bytes, leftover_temporaries,
                     main, read, run_pipe, write, write_board)
from test_drive_letters import (DOS_CATDIR, DOS_FMSDIR, DOS_OUTPUT,  # noqa: E402
                                bulletin_without_date, lower_case_board, write_lower_case_board)
import test_preview  # noqa: E402
from test_host_faults import (expect_entry_failure, expect_error,  # noqa: E402
                              expect_mixed_case_board_read, expect_old_bulletin,
                              expect_success_named, write_mixed_case_board)


def windows_path(unix_path):
    """The name Wine gives a host path: drive Z: is the host's root."""
    return "Z:" + unix_path.replace("/", "\\")


def missing_drive():
    """A letter that names no drive in the prefix (Wine keeps its drives as links)."""
    devices = os.path.join(os.environ["WINEPREFIX"], "dosdevices")
    for letter in "QRSTUVWXY":
        if not os.path.lexists(os.path.join(devices, letter.lower() + ":")):
            return letter
    raise AssertionError("every drive letter from Q to Y is in use in the Wine prefix")


def case_example_board(listgen, ck):
    with TempDir() as work:
        # The example configuration names its files from the source tree's
        # root; each build runs on a copy of its own.
        trees = {}
        for build in ("windows", "posix"):
            trees[build] = os.path.join(work, build)
            shutil.copytree(os.path.join(ROOT, "examples"),
                            os.path.join(trees[build], "examples"))
        posix = run_pipe(os.environ["LISTGEN_POSIX"], ["examples\\board\\LISTGEN.CFG"],
                         trees["posix"])
        ck.require(posix.rc == 0, f"the POSIX build on the example board:\n{posix.describe()}")
        result = run_pipe(listgen, ["examples\\board\\LISTGEN.CFG"], trees["windows"])
        check_exit(ck, result, 0, "example board")
        ck.equal(result.out.decode("utf-8", "replace"), posix.out.decode("utf-8", "replace"),
                 "transcript of listgen.exe and of the POSIX build")
        ck.equal(result.err, b"", "stderr")
        bulletins = [read(os.path.join(trees[build], "examples", "board", "BULLETIN.TXT"))
                     for build in ("windows", "posix")]
        ck.equal(bulletin_without_date(bulletins[0]), bulletin_without_date(bulletins[1]),
                 "bulletin of listgen.exe and of the POSIX build")


def case_drive_c_board(listgen, ck):
    rbbs = os.path.join(os.environ["WINEPREFIX"], "drive_c", "rbbs")
    shutil.rmtree(rbbs, ignore_errors=True)
    write_lower_case_board(rbbs)
    dos = dict(cfg_name="C:\\RBBS\\LISTGEN.CFG", catdir=DOS_CATDIR, fmsdir=DOS_FMSDIR,
               output=DOS_OUTPUT)
    try:
        with TempDir() as work:
            result = run_pipe(listgen, ["C:\\RBBS\\LISTGEN.CFG"], work)
            expect_success_named(ck, result, "board on drive C", **dos)
            check_bulletin(ck, os.path.join(rbbs, "BULLETIN.TXT"))
            # The same configuration with drive C mapped onto a copy elsewhere.
            board = lower_case_board(work)
            env = clean_env(LISTGEN_DRIVE_C=windows_path(os.path.join(work, "srv")))
            result = run_pipe(listgen, ["C:\\RBBS\\LISTGEN.CFG"], work, env=env)
            expect_success_named(ck, result, "drive C mapped by LISTGEN_DRIVE_C", **dos)
            check_bulletin(ck, os.path.join(board, "BULLETIN.TXT"))
    finally:
        shutil.rmtree(rbbs, ignore_errors=True)


def case_missing_drive(listgen, ck):
    letter = missing_drive()
    with TempDir() as work:
        expect_error(ck, run_pipe(listgen, [letter + ":\\RBBS\\LISTGEN.CFG"], work), 68,
                     "configuration on a missing drive")
        write_board(work, catdir=letter + ":\\RBBS\\CATS.LST")
        expect_entry_failure(ck, run_pipe(listgen, [], work), 1, letter + ":\\RBBS\\CATS.LST",
                             "category list on a missing drive")
        write_board(work, output=letter + ":\\RBBS\\BULLETIN.TXT")
        expect_error(ck, run_pipe(listgen, [], work), 68, "bulletin on a missing drive")


def case_missing_directory(listgen, ck):
    with TempDir() as work:
        expect_error(ck, run_pipe(listgen, ["NOWHERE\\LISTGEN.CFG"], work), 76,
                     "configuration in a missing directory")
        write_board(work, output="NOWHERE\\BULLETIN.TXT", old_bulletin=OLD_BULLETIN)
        expect_error(ck, run_pipe(listgen, [], work), 76, "bulletin in a missing directory")
        expect_old_bulletin(ck, work, "bulletin in a missing directory")
        write_board(work, fmsdir="NOWHERE\\FMS.LST")
        expect_entry_failure(ck, run_pipe(listgen, [], work), 2, "NOWHERE\\FMS.LST",
                             "listing in a missing directory")


def case_case_only_name(listgen, ck):
    # Wine matches names without regard to case on a Linux directory, as
    # Windows does natively. It differs where Linux holds two names that
    # differ only in case, which a Windows disk cannot: not tested here.
    with TempDir() as work:
        board = write_mixed_case_board(
            work, "Board",
            b"catdir board\\CATS.LST\r\nFmsDir BOARD/fms.lst\r\noutputfile board\\BULLETIN.TXT\r\n")
        expect_mixed_case_board_read(ck, run_pipe(listgen, ["LISTGEN.CFG"], work), board,
                                     "names that differ only in case", "LISTGEN.CFG")


def case_code_page_names(listgen, ck):
    with TempDir() as work:
        write(os.path.join(work, "K\u00c4TS.LST").encode(), cats_bytes())
        write(os.path.join(work, "FMS.LST"), fms_bytes())
        write(os.path.join(work, "K\u00c4TS.CFG").encode(), cfg_bytes(catdir="K\x8eTS.LST"))
        result = run_pipe(listgen, ["k\u00e4ts.cfg"], work)
        expect_success_named(ck, result, "code page 437 names", cfg_name="k\u00e4ts.cfg",
                             catdir="K\u00c4TS.LST")
        check_bulletin(ck, os.path.join(work, "BULLETIN.TXT"))


def case_read_only_folder(listgen, ck):
    # Wine maps a Linux directory without write permission to "access denied"
    # (5), which is also what Windows gives for a folder whose security does
    # not let the sysop's account create files. The read-only attribute of a
    # Windows folder, by contrast, does not stop files being created in it.
    with TempDir() as work:
        board = os.path.join(work, "board")
        os.mkdir(board)
        write_board(board, old_bulletin=OLD_BULLETIN)
        os.chmod(board, 0o555)
        try:
            expect_error(ck, run_pipe(listgen, ["LISTGEN.CFG"], board), 75,
                         "bulletin in a read-only folder")
        finally:
            os.chmod(board, 0o755)
        expect_old_bulletin(ck, board, "bulletin in a read-only folder")
        # A bulletin the sysop marked read-only is refused the same way.
        os.chmod(os.path.join(board, "BULLETIN.TXT"), 0o444)
        expect_error(ck, run_pipe(listgen, ["LISTGEN.CFG"], board), 75, "read-only bulletin")
        expect_old_bulletin(ck, board, "read-only bulletin")


def case_linked_bulletin(listgen, ck):
    for what, links, target in (
            ("a link to a file beside it", {"BULLETIN.TXT": "REAL.TXT"}, "REAL.TXT"),
            ("a link into another folder", {"BULLETIN.TXT": "{work}/real/BULLETIN.TXT"},
             "real/BULLETIN.TXT"),
            ("a link to a link", {"BULLETIN.TXT": "NEXT.TXT", "NEXT.TXT": "real/LAST.TXT"},
             "real/LAST.TXT")):
        with TempDir() as work:
            write_board(work)
            os.mkdir(os.path.join(work, "real"))
            write(os.path.join(work, target), OLD_BULLETIN)
            for link, points_to in links.items():
                os.symlink(points_to.format(work=work), os.path.join(work, link))
            result = run_pipe(listgen, ["LISTGEN.CFG"], work)
            check_exit(ck, result, 0, what)
            ck.equal(result.err, b"", f"{what}: stderr")
            check_bulletin(ck, os.path.join(work, target))
            for link, points_to in links.items():
                path, points_to = os.path.join(work, link), points_to.format(work=work)
                ck.expect(os.path.islink(path) and os.readlink(path) == points_to,
                          f"{what}: {link} is no longer the link to {points_to}")
            ck.equal(leftover_temporaries(work, os.path.join(work, "real")), [],
                     f"{what}: temporary files left")


def case_long_path(listgen, ck):
    with TempDir() as work:
        relative = os.path.join("D" * 100, "E" * 100, "F" * 100)
        board = os.path.join(work, relative)
        os.makedirs(board)
        for what, folder, cwd in (("absolute", windows_path(board), work),
                                  ("relative", relative.replace("/", "\\"), work)):
            cfg = folder + "\\LISTGEN.CFG"
            write_board(board, catdir=folder + "\\CATS.LST", fmsdir=folder + "\\FMS.LST",
                        output=folder + "\\BULLETIN.TXT", old_bulletin=OLD_BULLETIN)
            ck.require(len(cfg) > 300, f"{what}: the configuration name is {len(cfg)} characters")
            result = run_pipe(listgen, [cfg], cwd)
            check_exit(ck, result, 0, f"{what} paths of {len(cfg)} characters")
            ck.equal(result.err, b"", f"{what}: stderr")
            check_bulletin(ck, os.path.join(board, "BULLETIN.TXT"))
            ck.equal(leftover_temporaries(board), [], f"{what}: temporary files left")


def case_failed_write(listgen, ck):
    with TempDir() as work:
        for what, categories, number in (
                ("a four-character directory number", [("1234", "GAM", "Games")], 15),
                ("a description of 52 characters", [("1", "GAM", "D" * 52)], 5),
                ("a second row failing", [("1", "GAM", "Games"), ("1000", "UTL", "Tools")], 15)):
            write_board(work, old_bulletin=OLD_BULLETIN)
            write(os.path.join(work, "CATS.LST"), cats_bytes(categories))
            expect_error(ck, run_pipe(listgen, ["LISTGEN.CFG"], work), number, what)
            expect_old_bulletin(ck, work, what)
        os.unlink(os.path.join(work, "BULLETIN.TXT"))
        expect_error(ck, run_pipe(listgen, ["LISTGEN.CFG"], work), 15, "no old bulletin")
        ck.expect(not os.path.exists(os.path.join(work, "BULLETIN.TXT")),
                  "a failed run without an old bulletin left a bulletin")
        ck.equal(leftover_temporaries(work), [], "temporary files left")


# What the tmux suite reports where Wine's console shows the console
# attribute 7 on 0 (light grey on black, the console's default) in the
# terminal's own default colours; a Windows console shows light grey on black.
WINE_DEFAULT_COLOURS = re.compile(
    r"  - .*colours at row \d+ should be fg 7 on bg \(0, None\); first differing cells: "
    r"\[\(\d+, Cell\('.', fg=None, bg=None\)\)(, \(\d+, Cell\('.', fg=None, bg=None\)\))*\]; "
    r"colours of every differing cell: \[\(None, None\)\]")


def name_directories_as_windows_does(script_module):
    """listgen.exe names a host directory on the error stream as Windows does,
    Z:\\tmp\\... for /tmp/...: the stderr lines the script expects get the
    Windows form of the directory, and nothing else changes."""
    posix_line = script_module.missing_file_line

    def line(what, directory, *rest):
        shown = os.path.realpath(directory)
        return posix_line(what, directory, *rest).replace(shown, windows_path(shown))
    script_module.missing_file_line = line


def run_with_windows_names(script, arguments):
    """Runs a POSIX script's cases (`arguments` as its own command line takes
    them) through its own main, its expectations naming directories as
    Windows does."""
    path = os.path.join(ROOT, "tests", "e2e", script)
    listed = subprocess.run([sys.executable, "-B", path, "--list"], stdout=subprocess.PIPE,
                            check=True).stdout.decode().strip().split(";")
    module = importlib.import_module(script[:-len(".py")])
    cases = {name: getattr(module, "case_" + name.replace("-", "_")) for name in listed}
    name_directories_as_windows_does(module)
    sys.argv = [path, *arguments]
    return main(cases)


def run_posix_suite(listgen, ck, script, cases, wine_difference=None, windows_names=False):
    """Runs cases of one of the POSIX build's end-to-end scripts on listgen.exe,
    with `windows_names` through run_with_windows_names. Every failure must
    match `wine_difference`; returns the (ok lines, failure lines) of its report."""
    path = os.path.join(ROOT, "tests", "e2e", script)
    command = [path] if not windows_names else [os.path.abspath(__file__), "--windows-names",
                                                  script]
    p = subprocess.run([sys.executable, "-B", *command, listgen, *cases], stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, timeout=900)
    report = p.stdout.decode("utf-8", "replace")
    if p.returncode == 77:
        raise SkipCase(f"{script} cannot run here")
    ck.expect(p.returncode in (0, 1), f"{script} ended with {p.returncode}:\n{report}")
    ok = [line for line in report.splitlines() if line.startswith("ok   ")]
    failures = [line for line in report.splitlines() if line.startswith("  ")]
    other = [line for line in failures
             if wine_difference is None or not wine_difference.fullmatch(line)]
    ck.expect(not other, f"{script}: listgen.exe differs from the POSIX build:\n" + report)
    ck.expect(ok or failures, f"{script} ran no case:\n{report}")
    return ok, failures


def case_console_screens(listgen, ck):
    if shutil.which("tmux") is None:
        raise SkipCase("tmux is not installed")
    ok, failures = run_posix_suite(listgen, ck, "test_tmux_screen.py", ["all"],
                                   WINE_DEFAULT_COLOURS, windows_names=True)
    if failures:
        print(f"NOTE console-screens: Wine drew light grey on black in the terminal's default "
              f"colours on {len(failures)} rows ({len(ok)} tmux cases matched fully)")


def shown_as_on_a_console(cell, ch, fg, marked):
    """A cell of the console window, as Wine draws it on the pane: its glyph
    in its colour on black, which Wine sends as the terminal's default
    background; a code black on its colour, as the console has no reverse
    video."""
    if marked:
        return (cell.ch, cell.fg, cell.reverse) == (ch, 0, False) and \
            cell.bg in (fg, ("bright", fg))
    return (cell.ch, cell.fg, cell.reverse) == (ch, fg, False) and cell.bg in (0, None)


def case_console_preview(listgen, ck):
    if shutil.which("tmux") is None:
        raise SkipCase("tmux is not installed")
    with TempDir() as work:
        expected, screen = test_preview.preview_in_pane(listgen, ck, work)
        test_preview.check_pane(ck, expected, screen, shown_as_on_a_console)
    # A pipe gets plain text, or with --color=always the VT colours. On a
    # pseudo-terminal Wine makes a console of its own, whose colours the
    # pane case shows.
    test_preview.check_colour_choices(listgen, ck, ("pipe",))
    test_preview.case_check_preview(listgen, ck)


def case_transcript_streams(listgen, ck):
    run_posix_suite(listgen, ck, "test_transcript.py", ["all"])


def case_threaded_scan(listgen, ck):
    # Not the cases under a memory limit: a limit on the address space stops
    # Wine itself before listgen.exe runs.
    cases = [name for name in subprocess.run(
        [sys.executable, "-B", os.path.join(ROOT, "tests", "e2e", "test_large_listing.py"),
         "--list"], stdout=subprocess.PIPE, check=True).stdout.decode().strip().split(";")
        if name not in ("no-memory-for-threads", "memory-limit-on-threads")]
    run_posix_suite(listgen, ck, "test_large_listing.py", cases)


def readme_command_prompt_lines():
    """The lines of the README's command-prompt (bat) blocks: the Task
    Scheduler command and the drive mapping."""
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as readme:
        blocks = re.findall(r"^```bat\n(.*?)^```", readme.read(), re.S | re.M)
    return [line.strip() for block in blocks for line in block.splitlines() if line.strip()]


def check_windows_readme(ck, data):
    """README.txt is a text Notepad shows line by line, and gives the README's
    command-prompt lines as they stand there."""
    ck.expect(data.endswith(b"\r\n"), "README.txt does not end with CR LF")
    ck.equal(data.count(b"\n"), data.count(b"\r\n"), "README.txt: LFs without a CR before them")
    ck.equal(data.count(b"\r"), data.count(b"\r\n"), "README.txt: CRs without an LF after them")
    ck.expect(data.isascii(), "README.txt holds bytes that are not ASCII")
    lines = [line.strip() for line in data.decode("ascii", "replace").split("\r\n")]
    commands = readme_command_prompt_lines()
    ck.expect(any("schtasks" in line for line in commands) and
              any("LISTGEN_DRIVE_" in line for line in commands),
              f"README.md's bat blocks lack the Task Scheduler line or the drive mapping: {commands}")
    for command in commands:
        ck.expect(command in lines, f"README.txt lacks the README's line {command!r}")


def case_zip_package(listgen, ck):
    with TempDir() as work:
        with zipfile.ZipFile(os.environ["LISTGEN_ZIP"]) as archive:
            archive.extractall(work)
            names = {name.split("/", 1)[1] for name in archive.namelist() if "/" in name}
        expected = {"listgen.exe", "README.txt", "README.md", "examples/LISTGEN.CFG",
                    "examples/board/LISTGEN.CFG",
                    "examples/board/CATS.LST", "examples/board/FMS.LST"}
        if os.path.exists(os.path.join(ROOT, "LICENSE")):
            expected.add("LICENSE")
        files = {name for name in names if not name.endswith("/")}
        ck.equal(sorted(files), sorted(expected), "files in the zip")
        top = os.path.join(work, os.listdir(work)[0])
        check_windows_readme(ck, read(os.path.join(top, "README.txt")))
        env = clean_env(LISTGEN_EXE=os.path.join(top, "listgen.exe"))
        result = run_pipe(listgen, ["examples\\board\\LISTGEN.CFG"], top, env=env)
        check_exit(ck, result, 0, "the zip's listgen.exe on the zip's example board")
        ck.expect(os.path.exists(os.path.join(top, "examples", "board", "BULLETIN.TXT")),
                  "the zip's example board has no bulletin after the run")


if __name__ == "__main__":
    if sys.argv[1:2] == ["--windows-names"]:
        sys.exit(run_with_windows_names(sys.argv[2], sys.argv[3:]))
    sys.exit(main({
        "example-board": case_example_board,
        "drive-c-board": case_drive_c_board,
        "missing-drive": case_missing_drive,
        "missing-directory": case_missing_directory,
        "case-only-name": case_case_only_name,
        "code-page-names": case_code_page_names,
        "read-only-folder": case_read_only_folder,
        "linked-bulletin": case_linked_bulletin,
        "long-path": case_long_path,
        "failed-write": case_failed_write,
        "console-screens": case_console_screens,
        "console-preview": case_console_preview,
        "transcript-streams": case_transcript_streams,
        "threaded-scan": case_threaded_scan,
        "zip-package": case_zip_package,
    }))
