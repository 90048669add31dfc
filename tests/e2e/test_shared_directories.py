#!/usr/bin/env python3
"""A root run on a board whose directories another user (nobody) can write,
as the board software's account can on a real board. Each case plants what
that user could plant and checks that nothing outside the configured files
changed: contents, owners, modes and directory entries (skipped unless run
as root).

Cases:
  linked-directory   a directory on the OUTPUTFILE path is the user's link into
                     a root-only directory: 70, nothing there created or replaced
  linked-home        the same link into a third user's 0700 home: 70, nothing
                     there deleted or created
  hard-link          the bulletin is a hard link to a root-only file: 70, untouched
  held-fifo          the bulletin is a named pipe held open by a reader that never
                     reads: 75 at once, the pipe not written
  sticky-sweep       the user's temporary-looking files in a sticky bulletin
                     directory: kept, the bulletin written
  input-link         CATDIR is the user's link to a root-only file: 70, the
                     file's text nowhere in the bulletin
  input-linked-directory  a directory on the CATDIR path is the user's link into
                     a root-only directory: 70, not the entry check's 53
  never-opened       the user's link to a named pipe with a waiting writer and to a
                     device, in a root-only directory: 70 in the run and in --check,
                     and neither is opened (strace); the writer still waits
  readable-template  CATDIR is the user's link to root's template that every user may
                     read: the run reads it; the same link refused where the template
                     or its directory is not for all, as OUTPUTFILE and as the
                     configuration file
  parent-link        a directory on the OUTPUTFILE path is the user's link "../": 70,
                     the error naming the parent directory, a directory of root
  case-twins         the user's CATS.LST beside the sysop's cats.lst: the run
                     warns, naming both and the one taken
  check-as-run       each way the bulletin can stand, every route and refusal
                     among them, run by root or by the user: --check ends with
                     the run's status, transcript and stderr and changes nothing;
                     the run writes the bulletin or changes nothing
"""

import os
import shutil
import stat
import subprocess
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import (OLD_BULLETIN, RUN_TIMEOUT, SkipCase, TempDir, cats_bytes,  # noqa: E402
                     cfg_bytes, check_bulletin, check_exit, check_stderr_failure,
                     check_stderr_warnings, clean_env, fms_bytes, main, read, run_pipe,
                     stderr_lines, write)

NOBODY = 65534  # the other user, who can write the board's directories
THIRD = 4242    # a user whose home the other user points at
SECRET = b"root's own file\n"


def require_root():
    if os.geteuid() != 0:
        raise SkipCase("planting another user's files needs root")


def snapshot(root, leave_out=()):
    """Every entry below `root` but those named in `leave_out`: type, mode,
    owner, group, link count, link target and content."""
    seen = {}
    for directory, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(directory, name)
            if path in leave_out:
                continue
            info = os.lstat(path)
            what = (info.st_mode, info.st_uid, info.st_gid, info.st_nlink)
            if stat.S_ISLNK(info.st_mode):
                what += (os.readlink(path),)
            elif stat.S_ISREG(info.st_mode):
                what += (read(path),)
            seen[path] = what
    return seen


class Board:
    """The sysop's inputs in `work`; the other user's directory `shared`,
    which holds the bulletin; root's directory `vault` with a secret."""

    def __init__(self, listgen, work, output="SHARED/BULLETIN.TXT", catdir="CATS.LST"):
        self.listgen = listgen
        self.work = work
        self.shared = os.path.join(work, "shared")
        self.vault = os.path.join(work, "vault")
        os.mkdir(self.shared)
        os.chown(self.shared, NOBODY, NOBODY)
        os.mkdir(self.vault, 0o700)
        self.secret = os.path.join(self.vault, "BULLETIN.TXT")
        write(self.secret, SECRET, mode=0o600)
        write(os.path.join(work, "CATS.LST"), cats_bytes())
        write(os.path.join(work, "FMS.LST"), fms_bytes())
        write(os.path.join(work, "LISTGEN.CFG"), cfg_bytes(catdir=catdir, output=output))
        self.bulletin = os.path.join(self.shared, "BULLETIN.TXT")

    def plant_link(self, target, at):
        os.symlink(target, at)
        os.lchown(at, NOBODY, NOBODY)

    def run(self, *options, as_user=False):
        """A run of root with `options`, or of the other user with `as_user`."""
        def drop():
            os.setgroups([])
            os.setgid(NOBODY)
            os.setuid(NOBODY)
        if as_user:
            os.chmod(self.work, 0o755)
        return run_pipe(self.listgen, [*options, "LISTGEN.CFG"], self.work,
                        prepare=drop if as_user else None)


def expect_refused(ck, board, number, what, changed=(), options=()):
    """Runs the board with `options`; the run ends with `number` and nothing
    but `changed` moves."""
    before = snapshot(board.work, leave_out=changed)
    result = board.run(*options)
    check_exit(ck, result, number, what)
    check_stderr_failure(ck, result.err, what, number)
    ck.equal(snapshot(board.work, leave_out=changed), before, f"{what}: something changed")
    return result


def case_linked_directory(listgen, ck):
    require_root()
    with TempDir() as work:
        board = Board(listgen, work, output="SHARED/BULLETS/BULLETIN.TXT")
        board.plant_link(board.vault, os.path.join(board.shared, "BULLETS"))
        result = expect_refused(ck, board, 70, "a linked directory into root's")
        ck.expect(b"BULLETS is a symbolic link of nobody (uid 65534) to " + board.vault.encode() +
                  b", in a directory that not every user may search;" in result.err,
                  f"the reason names the link: {result.err!r}")
        # The board's directory is root's own, which other users may not search.
        ck.expect(b"(uid 0)" not in result.err, f"the reason names root: {result.err!r}")


def case_linked_home(listgen, ck):
    require_root()
    with TempDir() as work:
        board = Board(listgen, work, output="SHARED/BULLETS/BULLETIN.TXT")
        home = os.path.join(work, "home")
        os.mkdir(home, 0o700)
        write(os.path.join(home, ".listgen-config"), b"the third user's settings\n")
        write(os.path.join(home, ".listgen-Abc123.tmp"), b"looks like a temporary\n")
        for path in (home, os.path.join(home, ".listgen-config"),
                     os.path.join(home, ".listgen-Abc123.tmp")):
            os.chown(path, THIRD, THIRD)
        board.plant_link(home, os.path.join(board.shared, "BULLETS"))
        expect_refused(ck, board, 70, "a linked directory into another user's home")


def case_hard_link(listgen, ck):
    require_root()
    with TempDir() as work:
        board = Board(listgen, work)
        os.link(board.secret, board.bulletin)
        result = expect_refused(ck, board, 70, "a hard link to root's file")
        ck.expect(b"belongs to root (uid 0) and its directory to nobody (uid 65534)" in result.err,
                  f"the reason names both owners: {result.err!r}")


def case_held_fifo(listgen, ck):
    require_root()
    with TempDir() as work:
        board = Board(listgen, work)
        os.mkfifo(board.bulletin, 0o666)
        os.chown(board.bulletin, NOBODY, NOBODY)
        reader = os.open(board.bulletin, os.O_RDONLY | os.O_NONBLOCK)
        try:
            result = expect_refused(ck, board, 75, "a held named pipe as the bulletin")
            ck.expect(not result.timed_out, "the run waited on the pipe")
            ck.expect(b"it is a named pipe (FIFO), which is not written" in result.err,
                      f"the reason names the file type: {result.err!r}")
            try:
                written = os.read(reader, 1)
            except BlockingIOError:
                written = b""
            ck.equal(written, b"", "the pipe was written")
        finally:
            os.close(reader)


def case_sticky_sweep(listgen, ck):
    require_root()
    with TempDir() as work:
        board = Board(listgen, work)
        os.chmod(board.shared, 0o1777)
        planted = [os.path.join(board.shared, name)
                   for name in (".listgen-backup", ".listgen-Xyz789.tmp", ".listgen-Old001")]
        for path in planted:
            write(path, b"the other user's own file\n")
            os.chown(path, NOBODY, NOBODY)
        write(board.bulletin, OLD_BULLETIN)
        before = snapshot(board.work, leave_out=(board.bulletin,))
        result = board.run()
        if check_exit(ck, result, 0, "a run beside another user's files"):
            check_bulletin(ck, board.bulletin)
        check_stderr_warnings(ck, result.err, "a run beside another user's files")
        ck.equal(snapshot(board.work, leave_out=(board.bulletin,)), before,
                 "another user's files in a sticky directory")


def case_input_link(listgen, ck):
    require_root()
    with TempDir() as work:
        board = Board(listgen, work, catdir="SHARED/CATS.LST")
        write(board.bulletin, OLD_BULLETIN)
        os.chown(board.bulletin, NOBODY, NOBODY)
        board.plant_link(board.secret, os.path.join(board.shared, "CATS.LST"))
        result = expect_refused(ck, board, 70, "CATDIR linked to root's file")
        ck.expect(SECRET not in result.out, "the secret reached the transcript")


def case_input_linked_directory(listgen, ck):
    require_root()
    with TempDir() as work:
        board = Board(listgen, work, catdir="SHARED/LINKED/BULLETIN.TXT")
        write(board.bulletin, OLD_BULLETIN)
        board.plant_link(board.vault, os.path.join(board.shared, "LINKED"))
        for options in ([], ["--check"]):
            result = expect_refused(ck, board, 70, f"CATDIR through a linked directory {options}",
                                    options=options)
            ck.expect(b"LINKED is a symbolic link of nobody (uid 65534)" in result.err,
                      f"the reason names the link: {result.err!r}")
            ck.expect(SECRET not in result.out, "the secret reached the transcript")


class WaitingWriter:
    """A writer blocked in its open of the named pipe at `path` until a
    reader opens the pipe."""

    def __init__(self, path):
        self.path = path
        self.thread = threading.Thread(target=self.open_and_close, daemon=True)
        self.thread.start()

    def open_and_close(self):
        os.close(os.open(self.path, os.O_WRONLY))

    def waiting(self):
        self.thread.join(timeout=0.2)
        return self.thread.is_alive()

    def release(self):
        reader = os.open(self.path, os.O_RDONLY | os.O_NONBLOCK)
        self.thread.join(timeout=5)
        os.close(reader)


def traced_run(listgen, args, cwd, log):
    """Runs listgen under strace, which writes to `log` each file open with the
    paths its descriptors stand for. A sanitized build looks for no leaks
    there: the leak check cannot run under a tracer."""
    command = ["strace", "-f", "-y", "-e", "trace=open,openat,openat2", "-o", log, listgen, *args]
    env = clean_env()
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    try:
        p = subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=RUN_TIMEOUT)
    except subprocess.TimeoutExpired:
        return None
    return p.returncode


def opens_of(log, path):
    """The lines of the strace `log` that open `path` for more than a look (not O_PATH)."""
    with open(log, encoding="utf-8", errors="replace") as f:
        return [line.strip() for line in f
                if path in line and "O_PATH" not in line and "open" in line]


def case_never_opened(listgen, ck):
    require_root()
    if shutil.which("strace") is None:
        raise SkipCase("strace is not installed (tests/prerequisites.sh installs it)")
    with TempDir() as work:
        board = Board(listgen, work, catdir="SHARED/CATS.LST")
        write(board.bulletin, OLD_BULLETIN)
        fifo = os.path.join(board.vault, "fifo")
        device = os.path.join(board.vault, "device")
        os.mkfifo(fifo, 0o600)
        os.mknod(device, 0o600 | stat.S_IFCHR, os.makedev(1, 3))  # /dev/null's numbers
        writer = WaitingWriter(fifo)
        try:
            ck.require(writer.waiting(), "the writer did not wait for a reader")
            for target in (fifo, device):
                link = os.path.join(board.shared, "CATS.LST")
                if os.path.lexists(link):
                    os.unlink(link)
                board.plant_link(target, link)
                for options in ([], ["--check"]):
                    what = f"CATDIR linked to {os.path.basename(target)} {options}"
                    log = os.path.join(work, "trace.log")
                    rc = traced_run(listgen, [*options, "LISTGEN.CFG"], work, log)
                    ck.equal(rc, 70, f"{what}: exit status")
                    ck.equal(opens_of(log, target), [], f"{what}: opened")
                    ck.expect(writer.waiting(), f"{what}: the writer was let go")
        finally:
            writer.release()


def case_readable_template(listgen, ck):
    require_root()
    with TempDir() as work:
        os.chmod(work, 0o755)  # the way to the templates is open to all
        templates = os.path.join(work, "templates")
        os.mkdir(templates, 0o755)
        template = os.path.join(templates, "CATS.LST")
        write(template, cats_bytes(), mode=0o644)
        config = os.path.join(templates, "LISTGEN.CFG")
        write(config, cfg_bytes(catdir="SHARED/CATS.LST", output="BULLETIN.TXT"), mode=0o644)
        board = Board(listgen, work, catdir="SHARED/CATS.LST", output="BULLETIN.TXT")
        bulletin = os.path.join(work, "BULLETIN.TXT")
        board.plant_link(template, os.path.join(board.shared, "CATS.LST"))
        for options in ([], ["--check"]):
            result = board.run(*options)
            if check_exit(ck, result, 0, f"CATDIR linked to a template for all {options}"):
                check_stderr_warnings(ck, result.err, "CATDIR linked to a template for all")
        check_bulletin(ck, bulletin)
        # Not for all, or not to be read as what steers or what is written.
        refusals = [
            ("a template only its group may read", lambda: os.chmod(template, 0o640),
             lambda: os.chmod(template, 0o644), ["LISTGEN.CFG"]),
            ("a template in a directory others may not search",
             lambda: os.chmod(templates, 0o750), lambda: os.chmod(templates, 0o755),
             ["LISTGEN.CFG"]),
            ("the configuration file linked to one for all",
             lambda: board.plant_link(config, os.path.join(board.shared, "LISTGEN.CFG")),
             lambda: os.unlink(os.path.join(board.shared, "LISTGEN.CFG")), ["SHARED/LISTGEN.CFG"]),
        ]
        for what, change, undo, args in refusals:
            change()
            before = snapshot(board.work)
            result = run_pipe(listgen, args, work)
            check_exit(ck, result, 70, what)
            check_stderr_failure(ck, result.err, what, 70)
            ck.equal(snapshot(board.work), before, f"{what}: something changed")
            undo()
        board.plant_link(template, os.path.join(board.shared, "BULLETIN.TXT"))
        write(os.path.join(work, "LISTGEN.CFG"), cfg_bytes(output="SHARED/BULLETIN.TXT"))
        expect_refused(ck, board, 70, "OUTPUTFILE linked to a template for all")


def case_parent_link(listgen, ck):
    require_root()
    with TempDir() as work:
        os.chmod(work, 0o755)  # every user may look up the parent: the error names its owner
        board = Board(listgen, work, output="SHARED/UP/BULLETIN.TXT")
        board.plant_link("../", os.path.join(board.shared, "UP"))
        result = expect_refused(ck, board, 70, "a link to its directory's parent")
        ck.expect(b": shared/UP is a symbolic link of nobody (uid 65534) to shared/.., a directory "
                  b"of root (uid 0); " in result.err, f"the reason names the parent: {result.err!r}")


def case_case_twins(listgen, ck):
    require_root()
    with TempDir() as work:
        board = Board(listgen, work, catdir="SHARED/CATS.LST")
        sysops = os.path.join(board.shared, "cats.lst")
        write(sysops, cats_bytes())
        planted = os.path.join(board.shared, "CATS.LST")
        write(planted, cats_bytes())
        os.chown(planted, NOBODY, NOBODY)
        result = board.run()
        check_exit(ck, result, 0, "case twins")
        lines = stderr_lines(ck, result.err, "case twins")
        ck.equal(lines, [f"listgen: warning: 2 names in {board.shared} match CATS.LST but for "
                         "case (CATS.LST, cats.lst); CATS.LST is taken"], "the warning")


def owned_by(path, user, mode=None):
    """`path` handed to `user`, with `mode` when given; returns `path`."""
    os.lchown(path, user, user)
    if mode is not None:
        os.chmod(path, mode)
    return path


def directory(board, name, user, mode):
    """A new directory `name` in the board's folder, of `user` with `mode`."""
    path = os.path.join(board.work, name)
    os.mkdir(path)
    return owned_by(path, user, mode)


def bulletin_in(board, name, user, mode=0o644):
    """The old bulletin in `name` of the board's folder, a file of `user`."""
    path = os.path.join(board.work, name, "BULLETIN.TXT")
    write(path, OLD_BULLETIN)
    return owned_by(path, user, mode)


def second_name(path):
    os.link(path, os.path.join(os.path.dirname(path), "ALSO.TXT"))


MOUNTED = []  # the files mounted over a name, to be unmounted at the end of the case


def mounted_over(path):
    """A file of its own mounted over `path`, kept in MOUNTED."""
    source = path + ".source"
    write(source, OLD_BULLETIN)
    subprocess.run(["mount", "--bind", source, path], check=True, capture_output=True)
    MOUNTED.append(path)


def unmount_all():
    while MOUNTED:
        subprocess.run(["umount", MOUNTED.pop()], check=True)


def can_mount():
    with TempDir() as work:
        path = os.path.join(work, "f")
        write(path, b"")
        try:
            mounted_over(path)
        except (OSError, subprocess.CalledProcessError):
            return False
        unmount_all()
        return True


# Each way the bulletin can stand: what the case is, the bulletin's path in
# the configuration, whether the other user runs it (root otherwise), the
# status both runs end with, and what plants it in the board.
BULLETIN_SETUPS = [
    ("a new bulletin", "SHARED/BULLETIN.TXT", False, 0, lambda b: None),
    ("a bulletin of the user", "SHARED/BULLETIN.TXT", False, 0,
     lambda b: bulletin_in(b, "shared", NOBODY)),
    ("the user's bulletin, hard-linked, in root's directory", "ROOTS/BULLETIN.TXT", False, 0,
     lambda b: (directory(b, "roots", 0, 0o755), second_name(bulletin_in(b, "roots", NOBODY)))),
    ("the user's bulletin in root's directory, which the user may not write",
     "ROOTS/BULLETIN.TXT", True, 0,
     lambda b: (directory(b, "roots", 0, 0o755), bulletin_in(b, "roots", NOBODY))),
    ("root's file hard-linked into the user's directory", "SHARED/BULLETIN.TXT", False, 70,
     lambda b: os.link(b.secret, b.bulletin)),
    ("root's file hard-linked into root's sticky directory that all may write",
     "STICKY/BULLETIN.TXT", False, 70,
     lambda b: (directory(b, "sticky", 0, 0o1777),
                os.link(b.secret, os.path.join(b.work, "sticky", "BULLETIN.TXT")))),
    ("a hard-linked bulletin in a directory that its group may write", "ROOTS/BULLETIN.TXT",
     False, 70, lambda b: (directory(b, "roots", 0, 0o775), second_name(bulletin_in(b, "roots", 0)))),
    ("a bulletin mounted over its name", "ROOTS/BULLETIN.TXT", False, 0,
     lambda b: (directory(b, "roots", 0, 0o755), mounted_over(bulletin_in(b, "roots", 0)))),
    ("a mounted bulletin in a directory that its group may write", "ROOTS/BULLETIN.TXT", False,
     70, lambda b: (directory(b, "roots", 0, 0o775), mounted_over(bulletin_in(b, "roots", 0)))),
    ("a read-only bulletin in the user's read-only directory", "SHARED/BULLETIN.TXT", True, 70,
     lambda b: (bulletin_in(b, "shared", NOBODY, 0o444), os.chmod(b.shared, 0o555))),
    ("no bulletin in the user's read-only directory", "SHARED/BULLETIN.TXT", True, 70,
     lambda b: os.chmod(b.shared, 0o555)),
    ("a named pipe", "SHARED/BULLETIN.TXT", False, 75, lambda b: os.mkfifo(b.bulletin)),
    ("a directory", "SHARED/BULLETIN.TXT", False, 75, lambda b: os.mkdir(b.bulletin)),
    ("root's link to a device", "SHARED/BULLETIN.TXT", False, 0,
     lambda b: os.symlink("/dev/null", b.bulletin)),
    ("the user's link to root's file", "SHARED/BULLETIN.TXT", False, 70,
     lambda b: b.plant_link(b.secret, b.bulletin)),
]


def case_check_as_run(listgen, ck):
    require_root()
    mounts = can_mount()
    if not mounts:
        print("NOTE check-as-run: this host mounts nothing, so the mounted bulletins are left out")
    for what, output, as_user, rc, plant in BULLETIN_SETUPS:
        if "mounted" in what and not mounts:
            continue
        runs = []
        for check in (True, False):
            with TempDir() as work:
                board = Board(listgen, work, output=output)
                target = os.path.join(work, output.lower())
                try:
                    plant(board)
                    before = snapshot(work)
                    result = board.run(*(["--check"] if check else []), as_user=as_user)
                    if check or result.rc != 0:
                        ck.equal(snapshot(work), before, f"{what}: the files after the run "
                                 f"({'--check' if check else 'the run'})")
                    elif os.path.isfile(target):
                        check_bulletin(ck, target)
                finally:
                    unmount_all()
                runs.append((result.rc, result.out.replace(work.encode(), b"{work}"),
                             result.err.replace(work.encode(), b"{work}")))
        check_exit(ck, result, rc, what)
        ck.equal(runs[0], runs[1], f"{what}: --check and the run (status, transcript, stderr)")


if __name__ == "__main__":
    sys.exit(main({
        "linked-directory": case_linked_directory,
        "linked-home": case_linked_home,
        "hard-link": case_hard_link,
        "held-fifo": case_held_fifo,
        "sticky-sweep": case_sticky_sweep,
        "input-link": case_input_link,
        "input-linked-directory": case_input_linked_directory,
        "never-opened": case_never_opened,
        "readable-template": case_readable_template,
        "parent-link": case_parent_link,
        "case-twins": case_case_twins,
        "check-as-run": case_check_as_run,
    }))
