"""Shared helpers for listgen's end-to-end tests, which run the built binary.

Standard library only. Every test script is called as

    python3 -B <script>.py <path to listgen> <case> [<case> ...]
    python3 -B <script>.py <path to listgen> all
    python3 -B <script>.py --list          (the case names, for CMake)

and exits 0 when every case passed, 1 when one failed and 77 (CTest's
SKIP_RETURN_CODE) when every case was skipped (no tmux, no pseudo-terminal).
Each case works in its own temporary directory, removed at the end, and a tmux
test uses a server of its own whose socket lives in that directory.
"""

import atexit
import errno
import fcntl
import os
import re
import resource
import secrets
import select
import shlex
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import traceback
import tty

SKIP = 77
RUN_TIMEOUT = 30  # seconds for one run of the binary; a normal run takes milliseconds


# --------------------------------------------------------------------------
# Cases and checks


class SkipCase(Exception):
    """The case cannot run on this machine (no tmux, no pseudo-terminal)."""


class CaseAbort(Exception):
    """A required check failed; the rest of the case makes no sense."""


class Checker:
    """Collects failed expectations of one case, so a run reports them all."""

    def __init__(self, name):
        self.name = name
        self.failures = []

    def expect(self, condition, message):
        if not condition:
            self.failures.append(message)
        return bool(condition)

    def equal(self, actual, expected, what):
        if actual != expected:
            self.failures.append(f"{what}:\n      expected {expected!r}\n      actual   {actual!r}")
            return False
        return True

    def require(self, condition, message):
        if not condition:
            self.failures.append(message)
            raise CaseAbort(message)


def main(cases):
    """Runs the cases named on the command line; `cases` maps names to functions."""
    if sys.argv[1:] == ["--list"]:  # for CMake: the case names, as a CMake list
        print(";".join(cases))
        return 0
    if len(sys.argv) < 3:
        print(f"usage: {sys.argv[0]} LISTGEN CASE...|all\ncases: {' '.join(cases)}", file=sys.stderr)
        return 2
    listgen = os.path.abspath(sys.argv[1])
    if not os.access(listgen, os.X_OK):
        print(f"not an executable: {listgen}", file=sys.stderr)
        return 2
    # The benchmark's generators stay beside the program as it was built.
    os.environ.setdefault("LISTGEN_BENCH_DIR", os.path.join(os.path.dirname(listgen), "bench"))
    listgen = program_other_users_reach(listgen)
    names = list(cases) if sys.argv[2:] == ["all"] else sys.argv[2:]
    failed = skipped = 0
    for name in names:
        if name not in cases:
            print(f"unknown case {name!r}; cases: {' '.join(cases)}", file=sys.stderr)
            return 2
        checker = Checker(name)
        started = time.monotonic()
        try:
            cases[name](listgen, checker)
        except SkipCase as reason:
            print(f"SKIP {name}: {reason}")
            skipped += 1
            continue
        except CaseAbort:
            pass
        except Exception:  # a bug in the test itself, or an unexpected host state
            checker.failures.append("exception in the test:\n" + traceback.format_exc())
        took = time.monotonic() - started
        if checker.failures:
            failed += 1
            print(f"FAIL {name} ({took:.2f}s)")
            for failure in checker.failures:
                print("  - " + failure.replace("\n", "\n    "))
        else:
            print(f"ok   {name} ({took:.2f}s)")
    sys.stdout.flush()
    if failed:
        return 1
    if skipped == len(names):
        return SKIP
    return 0


def reachable_by_other_users(path):
    """Whether a user who neither owns `path` nor is in its group may run it:
    every directory above it lets others enter, and it lets them read and run it."""
    if os.stat(path).st_mode & (stat.S_IROTH | stat.S_IXOTH) != stat.S_IROTH | stat.S_IXOTH:
        return False
    directory = os.path.dirname(path)
    while True:
        if not os.stat(directory).st_mode & stat.S_IXOTH:
            return False
        parent = os.path.dirname(directory)
        if parent == directory:
            return True
        directory = parent


def program_other_users_reach(listgen):
    """The program as every case runs it. Root's cases may run it as another
    user, who cannot reach a build tree inside a private folder (a clone in
    /root, or in a `mktemp -d`). There the program is copied into a folder of
    its own that any user may enter, removed when the script ends."""
    if os.geteuid() != 0 or reachable_by_other_users(listgen):
        return listgen
    folder = tempfile.mkdtemp(prefix="lg-e2e-program-")
    atexit.register(shutil.rmtree, folder, ignore_errors=True)
    os.chmod(folder, 0o755)
    copy = os.path.join(folder, os.path.basename(listgen))
    shutil.copy2(listgen, copy)
    os.chmod(copy, 0o755)
    return copy


class TempDir:
    """A temporary directory, removed with everything in it at the end."""

    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix="lg-e2e-")
        return self.path

    def __exit__(self, *exc):
        # Entries may have been made read-only or odd by a case; make them removable.
        for root, dirs, _files in os.walk(self.path):
            for d in dirs:
                p = os.path.join(root, d)
                if not os.path.islink(p):
                    os.chmod(p, 0o700)
        shutil.rmtree(self.path, ignore_errors=True)
        return False


def write(path, data, mode=None):
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(path, "wb") as f:
        f.write(data)
    if mode is not None:
        os.chmod(path, mode)


# listgen reads an input changed within the last second only once it has
# gone unchanged that long. A case that writes many boards writes them all
# first and waits for them once.
QUIET_SECONDS = 1.1


def wait_until_quiet():
    """Waits until every file written so far has gone unchanged for a second."""
    time.sleep(QUIET_SECONDS)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def leftover_temporaries(*directories):
    """Names of temporary bulletin files (".listgen-*") left in the directories."""
    found = []
    for directory in directories:
        if os.path.isdir(directory):
            found += [os.path.join(directory, n) for n in os.listdir(directory)
                      if n.startswith(".listgen-")]
    return found


# --------------------------------------------------------------------------
# Running the binary


def clean_env(**changes):
    """The environment for a run: no TERM, no NO_COLOR, a UTF-8 locale."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("TERM", "NO_COLOR", "TMUX", "TMUX_PANE", "COLUMNS", "LINES")}
    env["LC_ALL"] = "C.UTF-8"
    env["LANG"] = "C.UTF-8"
    for key, value in changes.items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    return env


class Result:
    def __init__(self, rc, out, err, timed_out):
        self.rc = rc            # exit status; negative: killed by that signal
        self.out = out          # bytes written to standard output
        self.err = err          # bytes written to standard error
        self.timed_out = timed_out

    def describe(self):
        text = self.out.decode("utf-8", "replace")
        return (f"rc={self.rc}{' (TIMED OUT)' if self.timed_out else ''}\n"
                f"--- stdout ---\n{text}\n--- stderr ---\n{self.err.decode('utf-8', 'replace')}")


def run_pipe(listgen, args, cwd, env=None, timeout=RUN_TIMEOUT, umask=None,
             address_space=None, prepare=None):
    """Runs the binary with stdout and stderr on pipes and no stdin; with
    `address_space`, its virtual memory is limited to that many bytes; with
    `prepare`, that is called in the child before the binary starts (limits,
    another user)."""
    def preexec():
        if umask is not None:
            os.umask(umask)
        if address_space is not None:
            resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
        if prepare is not None:
            prepare()
    try:
        p = subprocess.run([listgen, *args], cwd=cwd, env=env or clean_env(),
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=timeout, preexec_fn=preexec)
        return Result(p.returncode, p.stdout, p.stderr, False)
    except subprocess.TimeoutExpired as e:
        return Result(None, e.stdout or b"", e.stderr or b"", True)


def run_shell(command, cwd, env=None, timeout=RUN_TIMEOUT):
    """Runs a /bin/sh command line (for closed standard streams)."""
    try:
        p = subprocess.run(["/bin/sh", "-c", command], cwd=cwd, env=env or clean_env(),
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=timeout)
        return Result(p.returncode, p.stdout, p.stderr, False)
    except subprocess.TimeoutExpired as e:
        return Result(None, e.stdout or b"", e.stderr or b"", True)


def run_pty(listgen, args, cwd, env, rows=25, cols=80, timeout=RUN_TIMEOUT):
    """Runs the binary with a pseudo-terminal of rows x cols as its standard
    output (raw mode, so the bytes read are exactly the bytes it wrote), no
    stdin and stderr on a pipe."""
    try:
        master, slave = os.openpty()
    except OSError as e:
        raise SkipCase(f"no pseudo-terminal available: {e}")
    try:
        tty.setraw(slave)  # no output processing: LF stays LF
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        proc = subprocess.Popen([listgen, *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                stdout=slave, stderr=subprocess.PIPE, start_new_session=True)
    except BaseException:
        os.close(master)
        raise
    finally:
        os.close(slave)
    err_chunks = []
    reader = threading.Thread(target=lambda: err_chunks.append(proc.stderr.read()), daemon=True)
    reader.start()
    out = bytearray()
    timed_out = False
    deadline = time.monotonic() + timeout
    try:
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                timed_out = True
                proc.kill()
                break
            ready, _, _ = select.select([master], [], [], min(remaining, 0.5))
            if not ready:
                continue
            try:
                chunk = os.read(master, 65536)
            except OSError as e:
                if e.errno == errno.EIO:  # every slave descriptor is closed
                    break
                raise
            if not chunk:
                break
            out += chunk
        try:
            rc = proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            rc = proc.wait()
            timed_out = True
    finally:
        os.close(master)
    reader.join(timeout=10)
    return Result(None if timed_out else rc, bytes(out), b"".join(err_chunks), timed_out)


def check_exit(ck, result, expected_rc, what="run"):
    """The run ended by itself (no timeout, no signal) with the expected status."""
    if result.timed_out:
        ck.require(False, f"{what}: no end within {RUN_TIMEOUT}s (hang)\n{result.describe()}")
    if result.rc < 0 or result.rc >= 128:
        ck.require(False, f"{what}: ended by a signal or crash\n{result.describe()}")
    return ck.equal(result.rc, expected_rc, f"{what}: exit status") or \
        ck.expect(False, f"{what}: output was\n{result.describe()}")


# --------------------------------------------------------------------------
# Code page 437 as the program shows it

_LOW_GLYPHS = ("\u0000\u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642"
               "\u2640\u266A\u266B\u263C\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8"
               "\u2191\u2193\u2192\u2190\u221F\u2194\u25B2\u25BC")


def glyph(byte):
    """The Unicode glyph of a CP437 byte (0x00 has none fixed by the host note)."""
    if byte < 0x20:
        return _LOW_GLYPHS[byte]
    if byte == 0x7F:
        return "\u2302"
    return bytes([byte]).decode("cp437")


def glyphs(data):
    return "".join(glyph(b) for b in data)


def glyph_pattern(data):
    """A regular expression for the glyphs of `data`; NUL stands for any one character."""
    return "".join("." if b == 0 else re.escape(glyph(b)) for b in data)


_UPPER = {c: c - 32 for c in range(0x61, 0x7B)}
_UPPER.update({0x87: 0x80, 0x81: 0x9A, 0x82: 0x90, 0x84: 0x8E, 0x86: 0x8F, 0x94: 0x99, 0xA4: 0xA5})


def upper_case(data):
    """The program's UpperCase: ASCII letters and seven CP437 pairs."""
    return bytes(_UPPER.get(b, b) for b in data)


# --------------------------------------------------------------------------
# The demonstration board used by most cases

CATEGORIES = [  # DirNumber, CategoryCode, Description (as written in CATS.LST)
    ("1", "GAM", "Games and Puzzles"),
    ("2", "UTL", "Utilities"),
    ("3", "COM", "Communications"),     # no files: no row
    ("12", "BUS", "Business, Finance"),  # a comma inside the quotes
]

FILES = [  # name, size, code
    ("DOOM.ZIP", 1000, "GAM"),
    ("CHESS.ARC", 2500, "GAM"),
    ("TETRIS.LZH", 123456, "GAM"),
    ("PKZIP.EXE", 999999, "UTL"),
    ("TINY.COM", 1, "UTL"),
    ("LEDGER.ZIP", 42, "BUS"),
]


def listing_line(name, size, code, text="An uploaded file for the board "):
    """One FMS line: size right-aligned in columns 13-21, the code at the end."""
    return f"{name:<12}{size:>9} 01-02-93 {text}{code}"


def cats_bytes(categories=CATEGORIES, line_end="\r\n"):
    return "".join(f'{d},{c},"{t}"{line_end}' for d, c, t in categories).encode("latin-1")


def fms_bytes(files=FILES, line_end="\r\n"):
    lines = []
    for name, size, code in files:
        lines.append(listing_line(name, size, code))
        lines.append("                               | continued description of the file above.")
    return "".join(line + line_end for line in lines).encode("latin-1")


def cfg_bytes(catdir="CATS.LST", fmsdir="FMS.LST", output="BULLETIN.TXT", line_end="\r\n"):
    return ("; listgen configuration for an end-to-end test" + line_end +
            "CATDIR " + catdir + line_end + "FMSDIR " + fmsdir + line_end +
            "OUTPUTFILE " + output + line_end).encode("latin-1")


def write_board(directory, cfg_name="LISTGEN.CFG", catdir="CATS.LST", fmsdir="FMS.LST",
                output="BULLETIN.TXT", old_bulletin=None):
    """Writes the configuration, the category list and the listing; returns the
    configuration path."""
    write(os.path.join(directory, "CATS.LST"), cats_bytes())
    write(os.path.join(directory, "FMS.LST"), fms_bytes())
    cfg = os.path.join(directory, cfg_name)
    write(cfg, cfg_bytes(catdir, fmsdir, output))
    if old_bulletin is not None:
        write(os.path.join(directory, "BULLETIN.TXT"), old_bulletin)
    return cfg


OLD_BULLETIN = b"{CAThe last good bulletin\r\nwith two lines\r\n"


def format_thousands(n):
    return f"{n:,}"


def dot_fill(text, width=54):
    text += "{C8"
    return text + "." * (width - len(text))


def pad(count):
    assert count >= 0
    return " " * count


def tallies(categories=CATEGORIES, files=FILES):
    """(DirNumber, Description, FileCount, ByteTotal) of every category with files."""
    rows = []
    for d, c, t in categories:
        sizes = [s for _n, s, code in files if code == c]
        if sizes:
            rows.append((d, t, len(sizes), sum(sizes)))
    return rows


def screen_row(d, t, count, total):
    fc, bt = format_thousands(count), format_thousands(total)
    return (pad(3 - len(d)) + d + " " + dot_fill(t) + pad(6 - len(fc)) + fc + " " +
            pad(12 - len(bt)) + bt)


def file_row(d, t, count, total):
    fc, bt = format_thousands(count), format_thousands(total)
    return ("{C9\u2551{CA " + pad(3 - len(d)) + d + "{CD){CE " + dot_fill(t) + "." * (6 - len(fc)) +
            "{CB" + fc + "{C8" + "." * (13 - len(bt)) + "{CD" + bt + "{C9 \u2551")


BOX_TOP = "\u2554" + "\u2550" * 75 + "\u2557" + " "
BOX_BOTTOM = "\u255A" + "\u2550" * 75 + "\u255D" + " "
TITLE_START = " LISTGEN v2.0 *RBBS-PC Bulletin Maker*"
ADVICE = " Please double check your settings and rerun..."

REPORT_LABELS = [  # label, leader
    ("Configuration file used ", "." * 25 + ": "),
    ("Dir of Categories ", "." * 31 + ": "),
    ("Name of FMS File ", "." * 32 + ": "),
    ("File List will be output to", "." * 22 + ": "),
]
COUNT_LABEL = ("Number of Categories to process ", "." * 17 + ": ")
ANNOUNCEMENT = "   Compiling list, Categories without files will be skipped..."


def expected_transcript_lines(cfg_name="LISTGEN.CFG", catdir="CATS.LST", fmsdir="FMS.LST",
                              output="BULLETIN.TXT", categories=CATEGORIES, files=FILES, rows=None):
    """The transcript of a successful run, title line left out (None in its place).
    `rows` ((DirNumber, Description, FileCount, ByteTotal) each) replaces the
    tallies of `files`."""
    rows = tallies(categories, files) if rows is None else rows
    values = [cfg_name + " ", catdir, fmsdir, output]
    lines = [" Checking for valid Entries...... done", BOX_TOP, None, BOX_BOTTOM]
    lines += [label + leader + value for (label, leader), value in zip(REPORT_LABELS, values)]
    lines.append(COUNT_LABEL[0] + COUNT_LABEL[1] + str(len(categories)))
    lines += [ANNOUNCEMENT, ""]
    lines += [screen_row(*row) for row in rows]
    lines += [" Total Files... " + str(sum(r[2] for r in rows)), "Bye..."]
    return lines


def check_transcript(ck, out, expected_lines, what="transcript"):
    """Compares a transcript with the expected lines; None matches the title line."""
    try:
        text = out.decode("utf-8")
    except UnicodeDecodeError as e:
        ck.expect(False, f"{what} is not valid UTF-8: {e}")
        return
    ck.expect(text.endswith("\n"), f"{what} does not end with a line end: {text[-40:]!r}")
    lines = text.split("\n")[:-1] if text.endswith("\n") else text.split("\n")
    ck.equal(len(lines), len(expected_lines), f"{what}: number of lines (text was\n{text})")
    for number, (actual, expected) in enumerate(zip(lines, expected_lines), 1):
        if expected is None:
            ck.expect(actual.startswith(TITLE_START) and len(actual) == 78,
                      f"{what} line {number}: a 78-character title line starting "
                      f"{TITLE_START!r} expected, got {actual!r} ({len(actual)} characters)")
        else:
            ck.equal(actual, expected, f"{what} line {number}")


def stderr_lines(ck, err, what):
    """The lines listgen wrote to stderr, each checked to be one "listgen: "
    line of printable text (no input byte reaches the error stream as a control)."""
    try:
        text = err.decode("utf-8")
    except UnicodeDecodeError as e:
        ck.expect(False, f"{what}: stderr is not valid UTF-8: {e}")
        return []
    ck.expect(text == "" or text.endswith("\n"), f"{what}: stderr does not end in a line end: {text!r}")
    lines = text.split("\n")[:-1] if text.endswith("\n") else text.split("\n")
    lines = [] if text == "" else lines
    for line in lines:
        ck.expect(line.startswith("listgen: "), f"{what}: stderr line not from listgen: {line!r}")
        ck.expect(not any(ord(c) < 0x20 or ord(c) == 0x7F for c in line),
                  f"{what}: control character in the stderr line {line!r}")
    return lines


def check_stderr_warnings(ck, err, what):
    """Stderr holds warnings only (or nothing): the run did not fail."""
    for line in stderr_lines(ck, err, what):
        ck.expect(line.startswith("listgen: warning: "), f"{what}: not a warning: {line!r}")


def check_stderr_failure(ck, err, what, number=None):
    """Stderr names the failure in its last line, after any warnings: with
    ": error N (MESSAGE)" at its end for the error report, without a number
    for the entry check (`number` None)."""
    lines = stderr_lines(ck, err, what)
    failures = [line for line in lines if not line.startswith("listgen: warning: ")]
    ck.equal(len(failures), 1, f"{what}: failure lines on stderr (stderr was {lines})")
    if len(failures) != 1:
        return
    ck.equal(lines[-1], failures[0], f"{what}: the failure is the last stderr line")
    numbered = re.search(r": error (\d+) \([^()]+\)$", failures[0])
    if number is None:
        ck.expect(numbered is None, f"{what}: the entry check's line carries a number: {failures[0]!r}")
    else:
        ck.expect(numbered is not None and int(numbered.group(1)) == number,
                  f"{what}: the failure line should end in error {number}: {failures[0]!r}")


def error_report_text(number, message):
    """The transcript of the error report: the error line and the advice at column 19."""
    return f" ERROR {number}, {message} \n" + " " * 18 + ADVICE + "\n"


def entry_failure_text(dots, value):
    return " Checking for valid Entries" + "." * dots + " No " + value + " Found! \n"


def check_bulletin(ck, path, categories=CATEGORIES, files=FILES, rows=None):
    """The bulletin for the board (the date only checked for its form)."""
    try:
        data = read(path)
    except OSError as e:
        ck.expect(False, f"bulletin {path} not readable: {e}")
        return
    rows = tallies(categories, files) if rows is None else rows
    total = sum(r[2] for r in rows)
    run = "\u2550" * 77
    expected = ["{CD\u2554" + run + "\u2557", None, "{CD\u255A" + run + "\u255D",
                "{C9\u2554" + run + "\u2557",
                "{C9\u2551 {CADir#" + " " * 18 + "{CEDescription" + " " * 25 + "{CBFiles" + " " * 6 +
                "{CDBytes {C9 \u2551",
                "{C9\u2560" + run + "\u2563"]
    expected += [file_row(*row) for row in rows]
    expected.append("{C9\u255A" + run + "\u255D{RC")
    ck.expect(data.endswith(b"\r\n"), "bulletin does not end with CR LF")
    lines = data.split(b"\r\n")[:-1]
    ck.equal(len(lines), len(expected), "bulletin: number of lines")
    for number, (actual, want) in enumerate(zip(lines, expected), 1):
        if want is None:
            ck.expect(re.fullmatch(rb"\{CA  File List For: \{CN   \{CEUpdated: \d\d-\d\d-\d{4} "
                                   rb"\{CBTotal Files:  " + str(total).encode(), actual),
                      f"bulletin line 2 unexpected: {actual!r}")
        else:
            ck.equal(actual, want.encode("cp437"), f"bulletin line {number}")


def check_out_of_memory(ck, result, work, what, categories=CATEGORIES, rows=None):
    """A run that ran out of memory: error 7 in the report or the last-resort
    line, named on stderr; the old bulletin, or the whole new one when only
    the closing lines failed (then the old one is put back)."""
    text = result.out.decode("utf-8", "replace")
    ck.expect("Error 7" in text or "ERROR 7, OUT OF MEMORY" in text,
              f"{what}: neither the report nor the last-resort line:\n{text!r}")
    ck.expect(b"error 7 (OUT OF MEMORY)" in result.err,
              f"{what}: the error stream does not name error 7: {result.err!r}")
    bulletin = os.path.join(work, "BULLETIN.TXT")
    if read(bulletin) != OLD_BULLETIN:
        check_bulletin(ck, bulletin, categories, rows=rows)
        write(bulletin, OLD_BULLETIN)
    ck.equal(leftover_temporaries(work), [], f"{what}: temporary files left")


def started(result):
    """Not stopped before main: by the loader (127), or by a signal with no word."""
    silent_signal = result.rc is not None and result.rc < 0 and not (result.out or result.err)
    return result.rc != 127 and not silent_signal


def least_starting_limit(run, highest=256 << 20, step=4 << 10):
    """The least address space, in steps of `step` bytes, under which
    `run(limit)` gives a run that started; None when not even `highest` does."""
    if not started(run(highest)):
        return None
    low, high = step, highest
    while high - low > step:
        middle = (low + high) // 2 // step * step
        low, high = (low, middle) if started(run(middle)) else (middle, high)
    return high


# --------------------------------------------------------------------------
# Terminal output checks

CSI = re.compile(rb"\x1b\[([0-9;?]*)([@A-Za-z])")


def split_vt(data):
    """Splits terminal output into (kind, bytes) pieces: 'csi', 'ctl' or 'text'.
    An ESC that does not start a CSI sequence is a 'bad-esc' piece."""
    pieces = []
    i = 0
    text_start = 0

    def flush(end):
        if end > text_start:
            pieces.append(("text", data[text_start:end]))

    while i < len(data):
        b = data[i]
        if b == 0x1B:
            flush(i)
            m = CSI.match(data, i)
            if m:
                pieces.append(("csi", m.group(0)))
                i = m.end()
            else:
                pieces.append(("bad-esc", data[i:i + 8]))
                i += 1
            text_start = i
        elif b < 0x20 or b == 0x7F:
            flush(i)
            pieces.append(("ctl", data[i:i + 1]))
            i += 1
            text_start = i
        else:
            i += 1
    flush(len(data))
    return pieces


def check_terminal_safety(ck, data, max_bel, what):
    """Every control byte written is ESC starting a CSI sequence (ESC [ params
    letter), CR, LF, or at most `max_bel` BEL; the text between is valid UTF-8
    and holds no C1 control (U+0080-U+009F). Returns the text with the
    sequences taken out."""
    text = []
    bels = 0
    for kind, piece in split_vt(data):
        if kind == "bad-esc":
            ck.expect(False, f"{what}: ESC not starting a CSI sequence: {piece!r}")
        elif kind == "ctl":
            if piece == b"\a":
                bels += 1
            elif piece not in (b"\r", b"\n"):
                ck.expect(False, f"{what}: control byte {piece!r} written")
        elif kind == "text":
            try:
                decoded = piece.decode("utf-8")
            except UnicodeDecodeError as e:
                ck.expect(False, f"{what}: invalid UTF-8 in text {piece[:40]!r}: {e}")
                decoded = piece.decode("utf-8", "replace")
            c1 = [c for c in decoded if 0x80 <= ord(c) <= 0x9F]
            ck.expect(not c1, f"{what}: C1 control characters written: {c1!r}")
            text.append(decoded)
    ck.expect(bels <= max_bel, f"{what}: {bels} BEL bytes written, at most {max_bel} allowed")
    return "".join(text)


def check_transcript_safety(ck, data, what):
    """A transcript holds no control byte but LF, and is valid UTF-8 without C1."""
    controls = sorted({b for b in data if (b < 0x20 and b != 0x0A) or b == 0x7F})
    ck.expect(not controls, f"{what}: control bytes {[hex(b) for b in controls]} written")
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        ck.expect(False, f"{what}: not valid UTF-8: {e}")
        return data.decode("utf-8", "replace")
    c1 = [c for c in text if 0x80 <= ord(c) <= 0x9F]
    ck.expect(not c1, f"{what}: C1 control characters written: {c1!r}")
    return text


def sequences(data):
    """The CSI sequences of terminal output, in order."""
    return [piece for kind, piece in split_vt(data) if kind == "csi"]


def check_erase_colours(ck, data, what):
    """Every erase (ED, EL, scroll) is made with a black or default background,
    so cells the screen model never wrote are not coloured by the terminal."""
    bg = None
    for piece in sequences(data):
        m = CSI.match(piece)
        params, final = m.group(1).decode(), m.group(2).decode()
        if final == "m":
            codes = parse_sgr_params(params)
            state = {"fg": None, "bg": bg, "bold": False, "reverse": False}
            apply_sgr(state, codes)
            bg = state["bg"]
        elif final in "JKSTLMX@P":
            ck.expect(bg in (None, 0), f"{what}: erase {piece!r} made with background {bg}")


# --------------------------------------------------------------------------
# SGR parsing for tmux captures

ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]  # ANSI colour index -> PC colour number


def parse_sgr_params(params):
    if params == "":
        return [0]
    return [int(p) if p.isdigit() else 0 for p in re.split("[;:]", params)]


def _extended(codes, i):
    """Colour of 38/48 ; 5 ; n or 38/48 ; 2 ; r ; g ; b; returns (colour, next index)."""
    if i + 1 < len(codes) and codes[i + 1] == 5 and i + 2 < len(codes):
        n = codes[i + 2]
        if n < 8:
            return ANSI_TO_PC[n], i + 3
        if n < 16:
            return 8 + ANSI_TO_PC[n - 8], i + 3
        return ("256", n), i + 3
    if i + 1 < len(codes) and codes[i + 1] == 2:
        return ("rgb", tuple(codes[i + 2:i + 5])), i + 5
    return ("bad", codes[i:]), len(codes)


def apply_sgr(state, codes):
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            state.update(fg=None, bg=None, bold=False, reverse=False)
        elif c == 1:
            state["bold"] = True
        elif c == 22:
            state["bold"] = False
        elif c == 7:
            state["reverse"] = True
        elif c == 27:
            state["reverse"] = False
        elif 30 <= c <= 37:
            state["fg"] = ANSI_TO_PC[c - 30]
        elif c == 39:
            state["fg"] = None
        elif 90 <= c <= 97:
            state["fg"] = 8 + ANSI_TO_PC[c - 90]
        elif 40 <= c <= 47:
            state["bg"] = ANSI_TO_PC[c - 40]
        elif c == 49:
            state["bg"] = None
        elif 100 <= c <= 107:
            state["bg"] = ("bright", 8 + ANSI_TO_PC[c - 100])  # no PC background
        elif c in (38, 48):
            colour, i = _extended(codes, i)
            state["fg" if c == 38 else "bg"] = colour
            continue
        i += 1


class Cell:
    __slots__ = ("ch", "fg", "bg", "bold", "reverse")

    def __init__(self, ch, fg, bg, bold=False, reverse=False):
        self.ch, self.fg, self.bg, self.bold, self.reverse = ch, fg, bg, bold, reverse

    def __repr__(self):
        return (f"Cell({self.ch!r}, fg={self.fg}, bg={self.bg}{', bold' if self.bold else ''}"
                f"{', reverse' if self.reverse else ''})")


BLANK = Cell(" ", None, None)


def parse_capture(text, rows=25, cols=80):
    """Cells of a `tmux capture-pane -p -e -N` capture: rows x cols, each with its
    character and its PC colours (None = the terminal's default). tmux carries
    attributes from one line to the next and leaves out cells never written."""
    state = {"fg": None, "bg": None, "bold": False, "reverse": False}
    screen = []
    lines = text.split("\n")
    for line in lines[:rows]:
        cells = []
        i = 0
        while i < len(line):
            if line[i] == "\x1b":
                m = re.match(r"\x1b\[([0-9;:]*)([@A-Za-z])", line[i:])
                if m:
                    if m.group(2) == "m":
                        apply_sgr(state, parse_sgr_params(m.group(1)))
                    i += m.end()
                    continue
            cells.append(Cell(line[i], state["fg"], state["bg"], state["bold"], state["reverse"]))
            i += 1
        cells += [BLANK] * (cols - len(cells))
        screen.append(cells)
    while len(screen) < rows:
        screen.append([BLANK] * cols)
    return screen


def row_text(screen, row):
    return "".join(c.ch for c in screen[row - 1])


BLACK = (0, None)  # a black background: set explicitly or the default


def check_cells(ck, screen, row, column, text, fg, bg, what):
    """`text` stands at row/column (counted from 1) in the colours fg on bg;
    fg or bg may be a tuple of acceptable values, or None for the default."""
    fgs = fg if isinstance(fg, tuple) else (fg,)
    bgs = bg if isinstance(bg, tuple) else (bg,)
    cells = screen[row - 1][column - 1:column - 1 + len(text)]
    shown = "".join(c.ch for c in cells)
    if not ck.equal(shown, text, f"{what}: text at row {row}, column {column}"):
        return
    wrong = [(column + k, c) for k, c in enumerate(cells) if c.fg not in fgs or c.bg not in bgs]
    colours = sorted({(c.fg, c.bg) for _, c in wrong}, key=repr)
    ck.expect(not wrong, f"{what}: colours at row {row} should be fg {fg} on bg {bg}; first "
                         f"differing cells: {wrong[:3]}; colours of every differing cell: "
                         f"{colours}")


def check_blank(ck, screen, row, first, last, what, bgs=BLACK):
    cells = screen[row - 1][first - 1:last]
    bad = [(first + k, c) for k, c in enumerate(cells) if c.ch != " " or c.bg not in bgs]
    ck.expect(not bad, f"{what}: row {row} columns {first}-{last} should be blank on a black "
                       f"or default background; differing cells: {bad[:3]}")


# --------------------------------------------------------------------------
# tmux


class Tmux:
    """A tmux server of its own (socket inside `workdir`), killed at the end."""

    def __init__(self, workdir):
        self.exe = shutil.which("tmux")
        if self.exe is None:
            raise SkipCase("tmux is not installed")
        self.name = f"lg-e2e-{os.getpid()}-{secrets.token_hex(4)}"
        # The socket goes into the test's directory unless that path is too long
        # for a socket name; then tmux's own directory holds it until the end.
        self.env = clean_env(TMUX_TMPDIR=workdir if len(workdir) <= 60 else None)
        self.started = False
        self.socket = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.started:
            self.command("kill-server", check=False)
            if self.socket and os.path.exists(self.socket):
                try:
                    os.unlink(self.socket)  # tmux leaves the socket file behind
                except OSError:
                    pass
        return False

    def command(self, *args, check=True):
        p = subprocess.run([self.exe, "-u", "-f", "/dev/null", "-L", self.name, *args],
                           env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=30)
        if check and p.returncode != 0:
            raise RuntimeError(f"tmux {' '.join(args)} failed: {p.stderr.decode(errors='replace')}")
        return p.stdout

    def start(self, shell_command, cols=80, rows=25):
        self.started = True
        self.command("new-session", "-d", "-s", "e2e", "-x", str(cols), "-y", str(rows),
                     shell_command)
        path = self.command("display-message", "-p", "-t", "e2e", "#{socket_path}", check=False)
        self.socket = path.decode(errors="replace").strip() or None

    def capture(self, escapes):
        """The visible pane; -N keeps the spaces the program wrote at line ends."""
        args = ["capture-pane", "-p", "-N", "-t", "e2e"] + (["-e"] if escapes else [])
        p = subprocess.run([self.exe, "-u", "-f", "/dev/null", "-L", self.name, *args],
                           env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=30)
        if p.returncode != 0:
            message = p.stderr.decode(errors="replace")
            if "-N" in message or "unknown flag" in message or "invalid option" in message:
                raise SkipCase(f"this tmux has no capture-pane -N (3.1 or later needed): {message}")
            raise RuntimeError(f"tmux capture-pane failed: {message}")
        return p.stdout.decode("utf-8", "replace")

    def wait_for(self, done_file, marker="AFTER", timeout=RUN_TIMEOUT):
        """Waits until the pane's command has written `done_file` and the pane
        shows `marker` (printed after the run, so all output has been taken in)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.exists(done_file) and marker in self.capture(False):
                time.sleep(0.1)
                return True
            time.sleep(0.05)
        return False


def pane_command(listgen, args, cwd, rc_file, env_assignments=(), stderr_file=None):
    """The shell line for a pane: run the binary in cwd with a UTF-8 locale,
    record its exit status, print AFTER in the terminal's colours, stay open.
    Standard error goes to the pane, as a user sees it, or to `stderr_file`."""
    env_part = " ".join(shlex.quote(a) for a in ("LANG=C.UTF-8", "LC_ALL=C.UTF-8", *env_assignments))
    redirect = f" 2> {shlex.quote(stderr_file)}" if stderr_file else ""
    return (f"cd {shlex.quote(cwd)} && env -u NO_COLOR {env_part} {shlex.quote(listgen)} "
            f"{' '.join(shlex.quote(a) for a in args)}{redirect}; "
            f"echo \"rc=$?\" > {shlex.quote(rc_file)}; printf AFTER; sleep 120")


def read_rc(rc_file):
    with open(rc_file) as f:
        text = f.read().strip()
    return int(text[3:]) if text.startswith("rc=") else None


def device_still_there(path, major, minor):
    try:
        info = os.stat(path)
    except OSError:
        return False
    return stat.S_ISCHR(info.st_mode) and os.major(info.st_rdev) == major and \
        os.minor(info.st_rdev) == minor


def restore_device(path, major, minor):
    """Puts a character device back if a faulty run replaced it (root only)."""
    if device_still_there(path, major, minor):
        return True
    try:
        if os.path.lexists(path):
            os.unlink(path)
        os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(major, minor))
        os.chmod(path, 0o666)
    except OSError:
        return False
    return device_still_there(path, major, minor)

