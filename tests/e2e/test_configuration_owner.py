#!/usr/bin/env python3
"""Whose configuration a run takes its orders from. A root run reads a
configuration only when root or the runner owns it and no other user may
write it; otherwise it ends with 70 before it reads a line. The board's
account is nobody, which owns the board's directory; root owns a file beside
it (skipped unless run as root).

Cases:
  board-config   the board account's own configuration names root's file as
                 OUTPUTFILE, or root's secret as CATDIR, in a root run and its
                 --check: 70, the file unchanged, the secret shown nowhere; the
                 error stream names the file, its owner, its mode and the fix
  root-config    the same configuration given to root: the run takes it and
                 writes the file it names
  board-run      the board's configuration run as the board account, as
                 `runuser -u nobody -- listgen` runs it: taken; what it names
                 outside the board is refused by the file's own permissions
  write-bits     root's configuration that root's own group may write: taken;
                 that nobody's group may write, or every user: 70
  acl-write      root's configuration whose access control list lets nobody
                 write it: 70; the same entry under a mask without write: taken
"""

import grp
import os
import pwd
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import (OLD_BULLETIN, SkipCase, TempDir, cats_bytes, cfg_bytes,  # noqa: E402
                     check_bulletin, check_exit, check_stderr_failure, check_stderr_warnings,
                     fms_bytes, main, read, run_pipe, write)

NOBODY = 65534  # the board's account
SYSTEM_FILE = b"root's own file, which every user may read\n"
SECRET_TEXT = b"db-password=hunter2"
SECRET = b'1,GAM,"' + SECRET_TEXT + b'"\r\n'  # a category list: a run would show its field


def require_root():
    if os.geteuid() != 0:
        raise SkipCase("handing files to another user needs root")


def as_nobody():
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)


class Board:
    """The board's directory `board`, which nobody owns, holding the
    configuration, the inputs and the bulletin; beside it root's directory
    `system` with a file every user may read and a secret only root may."""

    def __init__(self, listgen, work, **settings):
        self.listgen = listgen
        os.chmod(work, 0o755)
        self.board = os.path.join(work, "board")
        self.system = os.path.join(work, "system")
        os.mkdir(self.board, 0o755)
        os.mkdir(self.system, 0o755)
        self.system_file = os.path.join(self.system, "SYSTEM.TXT")
        write(self.system_file, SYSTEM_FILE, mode=0o644)
        self.secret = os.path.join(self.system, "SECRET.TXT")
        write(self.secret, SECRET, mode=0o600)
        self.bulletin = os.path.join(self.board, "BULLETIN.TXT")
        self.cfg = os.path.join(self.board, "LISTGEN.CFG")
        write(os.path.join(self.board, "CATS.LST"), cats_bytes())
        write(os.path.join(self.board, "FMS.LST"), fms_bytes())
        write(self.bulletin, OLD_BULLETIN)
        write(self.cfg, cfg_bytes(**settings), mode=0o644)
        for name in os.listdir(self.board) + [""]:
            os.chown(os.path.join(self.board, name), NOBODY, NOBODY)

    def run(self, *options, prepare=None):
        return run_pipe(self.listgen, [*options, "LISTGEN.CFG"], self.board, prepare=prepare)


def expect_refused(ck, board, what, *options):
    """A run that ends with 70 before it reads its configuration: nothing
    written, and its line on the error stream says why and what to do."""
    result = board.run(*options)
    check_exit(ck, result, 70, what)
    check_stderr_failure(ck, result.err, what, 70)
    ck.equal(read(board.bulletin), OLD_BULLETIN, f"{what}: the bulletin changed")
    ck.equal(read(board.system_file), SYSTEM_FILE, f"{what}: root's file changed")
    return result


def case_board_config(listgen, ck):
    require_root()
    rows = [("OUTPUTFILE naming root's file", lambda work: {"output": work + "/system/SYSTEM.TXT"}),
            ("CATDIR naming root's secret", lambda work: {"catdir": work + "/system/SECRET.TXT"})]
    path = "LISTGEN.CFG"
    parts = (f"listgen: {path}: it belongs to nobody (uid {NOBODY}), mode 0644, and root (uid 0) "
             "runs listgen; ",
             "run the job as nobody (runuser -u nobody -- listgen ..., or nobody's crontab), or "
             f"give the file to root (chown root {path}; chmod go-w {path})")
    for what, settings in rows:
        for options in ((), ("--check",)):
            what_run = f"{what}{' with --check' if options else ''}"
            with TempDir() as work:
                board = Board(listgen, work, **settings(work))
                result = expect_refused(ck, board, what_run, *options)
                shown = result.out + result.err + read(board.bulletin)
                ck.expect(SECRET_TEXT not in shown, f"{what_run}: the secret shown")
                line = result.err.decode("utf-8", "replace")
                for part in parts:
                    ck.expect(part in line, f"{what_run}: the error stream lacks {part!r}:\n{line}")


def case_root_config(listgen, ck):
    require_root()
    with TempDir() as work:
        board = Board(listgen, work, output=os.path.join(work, "system", "SYSTEM.TXT"))
        os.chown(board.cfg, 0, 0)
        result = board.run()
        if check_exit(ck, result, 0, "root's configuration"):
            check_bulletin(ck, board.system_file)
        check_stderr_warnings(ck, result.err, "root's configuration")


def case_board_run(listgen, ck):
    require_root()
    with TempDir() as work:
        board = Board(listgen, work)
        result = board.run(prepare=as_nobody)
        if check_exit(ck, result, 0, "the board's run of its own configuration"):
            check_bulletin(ck, board.bulletin)
        check_stderr_warnings(ck, result.err, "the board's run of its own configuration")
    with TempDir() as work:
        board = Board(listgen, work, output=os.path.join(work, "system", "SYSTEM.TXT"))
        result = board.run(prepare=as_nobody)
        what = "the board's run naming root's file"
        check_exit(ck, result, 70, what)
        ck.expect(b"LISTGEN.CFG" not in result.err, f"{what}: the configuration refused: {result.err!r}")
        ck.equal(read(board.system_file), SYSTEM_FILE, f"{what}: root's file changed")


def roots_group_is_its_own():
    """Whether group 0 is root's own on this host: named root, listing no
    member, and no other user's primary group."""
    group = grp.getgrgid(0)
    others = [user.pw_name for user in pwd.getpwall() if user.pw_gid == 0 and user.pw_uid != 0]
    return group.gr_name == pwd.getpwuid(0).pw_name and not group.gr_mem and not others


def case_write_bits(listgen, ck):
    require_root()
    if not roots_group_is_its_own():
        raise SkipCase("group 0 has other members than root on this host")
    rows = [("root's own group may write it", 0, 0o664, None),
            ("nobody's group may write it", NOBODY, 0o664,
             f"mode 0664, and its group nogroup (gid {NOBODY}) may write it"),
            ("every user may write it", 0, 0o646, "mode 0646, and every user may write it")]
    for what, group, mode, refusal in rows:
        with TempDir() as work:
            board = Board(listgen, work)
            os.chown(board.cfg, 0, group)
            os.chmod(board.cfg, mode)
            if refusal is None:
                check_exit(ck, board.run(), 0, what)
                continue
            result = expect_refused(ck, board, what)
            ck.expect(refusal.encode() in result.err and
                      b"take their write away (chmod go-w LISTGEN.CFG)" in result.err,
                      f"{what}: the reason: {result.err!r}")


def case_acl_write(listgen, ck):
    require_root()
    if shutil.which("setfacl") is None:
        raise SkipCase("setfacl is not installed (Debian package acl)")
    rows = [("an entry lets nobody write it", ["-m", "u:nobody:rw"],
             f"its access control list lets nobody (uid {NOBODY}) write it"),
            ("the mask takes that write away", ["-m", "u:nobody:rw,m::r"], None)]
    for what, change, refusal in rows:
        with TempDir() as work:
            board = Board(listgen, work)
            os.chown(board.cfg, 0, 0)
            set_acl = subprocess.run(["setfacl", *change, board.cfg], capture_output=True)
            if set_acl.returncode != 0:
                raise SkipCase(f"setfacl failed here: {set_acl.stderr.decode().strip()}")
            if refusal is None:
                check_exit(ck, board.run(), 0, what)
                continue
            result = expect_refused(ck, board, what)
            ck.expect(refusal.encode() in result.err, f"{what}: the reason: {result.err!r}")


if __name__ == "__main__":
    sys.exit(main({
        "board-config": case_board_config,
        "root-config": case_root_config,
        "board-run": case_board_run,
        "write-bits": case_write_bits,
        "acl-write": case_acl_write,
    }))
