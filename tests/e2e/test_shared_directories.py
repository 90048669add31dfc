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
  case-twins         the user's CATS.LST beside the sysop's cats.lst: the run
                     warns, naming both and the one taken
  check-as-run       each way the bulletin can stand, every route and refusal
                     among them, run by root or by the user: --check ends with
                     the run's status, transcript and stderr and changes nothing;
                     the run writes the bulletin or changes nothing
"""

import os
import stat
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import (OLD_BULLETIN, SkipCase, TempDir, cats_bytes, cfg_bytes,  # noqa: E402
                     check_bulletin, check_exit, check_stderr_failure, check_stderr_warnings,
                     fms_bytes, main, read, run_pipe, stderr_lines, write)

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

    def run(self, check=False, as_user=False):
        """A run of root, or of the other user with `as_user`; a dry run with `check`."""
        def drop():
            os.setgroups([])
            os.setgid(NOBODY)
            os.setuid(NOBODY)
        if as_user:
            os.chmod(self.work, 0o755)
        return run_pipe(self.listgen, (["--check"] if check else []) + ["LISTGEN.CFG"], self.work,
                        prepare=drop if as_user else None)


def expect_refused(ck, board, number, what, changed=()):
    """Runs the board; the run ends with `number` and nothing but `changed` moves."""
    before = snapshot(board.work, leave_out=changed)
    result = board.run()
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
        ck.expect(b"BULLETS is a symbolic link of nobody (uid 65534)" in result.err and
                  b"root (uid 0)" in result.err, f"the reason names the link: {result.err!r}")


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
                    result = board.run(check=check, as_user=as_user)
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
        "case-twins": case_case_twins,
        "check-as-run": case_check_as_run,
    }))
