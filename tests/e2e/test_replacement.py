#!/usr/bin/env python3
"""How the bulletin is replaced when the run is interrupted, limited or meets
odd files, on the built binary (transcript on a pipe unless said otherwise).

Cases:
  file-size-limit      under `ulimit -f` smaller than the new bulletin: 61, the old
                       bulletin byte for byte, no temporary (renamed and in-place routes)
  terminated           SIGTERM / SIGINT / SIGHUP / SIGQUIT to a run drawing on a
                       pseudo-terminal: it dies of that signal, the old bulletin stays,
                       no temporary, the terminal's attributes reset and cursor shown
  stale-temporaries    a dead run's temporary is removed, a live (locked) one kept, and
                       so is a file of another name
  concurrent-runs      eight runs at once on one board, ten times: each ends with 0, no
                       run removes another's temporary, none is left
  owner-kept           a root run over a bulletin of another user and group: owner,
                       group and mode kept (skipped unless run as root)
  hard-link            a bulletin with a second name: both names show the new bulletin
  read-only-directory  a writable bulletin in a directory the runner cannot write: the
                       new bulletin in place; a read-only bulletin there: 70, untouched
  foreign-symlink      a link owned by another user pointing at a file that user does
                       not own: 70, link and target untouched; pointing at that user's
                       own file: followed (skipped unless run as root)
  long-path            a bulletin path of 4,090 characters with a short name: written
  fifo-swapped         the listing swapped for a named pipe and back during the runs:
                       each run ends (0 or 53), none hangs
  allocation-failure   every allocation failing from the n-th on, for each n up to a
                       whole run: the run ends with 0 or 7, never by an abort
  memory-limit         `ulimit -v` in steps of 4 KiB from just below the smallest limit at
                       which the program starts to where a run gets through: every run
                       ends with 0 or 7, never by an abort or a signal
  blocked-terminal     SIGTERM to a run whose pseudo-terminal is stopped (XOFF), so that
                       its writes wait: it dies of the signal within a second, the old
                       bulletin stays
"""

import fcntl
import os
import re
import resource
import re
import signal
import stat
import subprocess
import sys
import termios
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import (OLD_BULLETIN, RUN_TIMEOUT, SkipCase, TempDir, check_bulletin,  # noqa: E402
                     check_exit, check_out_of_memory, clean_env, error_report_text, fms_bytes,
                     leftover_temporaries, least_starting_limit, main, read, run_pipe, started,
                     write, write_board)

NOBODY = 65534  # the user and group the root cases hand files to


def board(work, **settings):
    write_board(work, old_bulletin=OLD_BULLETIN, **settings)
    return ["LISTGEN.CFG"]


def expect_error(ck, result, number, message, what):
    if check_exit(ck, result, number, what):
        text = result.out.decode("utf-8", "replace")
        ck.expect(text.endswith(error_report_text(number, message)),
                  f"{what}: the transcript should end with error {number}:\n{text[-300:]!r}")


def expect_unchanged(ck, path, data, what):
    ck.equal(read(path), data, f"{what}: {os.path.basename(path)} changed")
    ck.equal(leftover_temporaries(os.path.dirname(path)), [], f"{what}: temporary files left")


def expect_written(ck, result, path, what):
    if check_exit(ck, result, 0, what):
        check_bulletin(ck, path)
    ck.equal(leftover_temporaries(os.path.dirname(path)), [], f"{what}: temporary files left")


def as_user(uid, gid):
    """A preexec function that runs the child as `uid`/`gid`."""
    def drop():
        os.setgroups([])
        os.setgid(gid)
        os.setuid(uid)
    return drop


def require_root():
    if os.geteuid() != 0:
        raise SkipCase("needs root: only root can hand files to another user")


def case_file_size_limit(listgen, ck):
    def limited():
        resource.setrlimit(resource.RLIMIT_FSIZE, (200, 200))
    with TempDir() as work:
        bulletin = os.path.join(work, "BULLETIN.TXT")
        for what in ("renamed", "in place"):
            args = board(work)
            if what == "in place":
                os.link(bulletin, os.path.join(work, "ALSO.TXT"))
            result = run_pipe(listgen, args, work, prepare=limited)
            expect_error(ck, result, 61, "DISK IS FULL", f"ulimit -f, {what}")
            expect_unchanged(ck, bulletin, OLD_BULLETIN, f"ulimit -f, {what}")


def wait_until_reading(proc, path):
    """Returns once `proc` has `path` open (it is past its start, where it
    sets up its signal handling), or has ended."""
    deadline = time.monotonic() + RUN_TIMEOUT
    while time.monotonic() < deadline and proc.poll() is None:
        try:
            for fd in os.listdir(f"/proc/{proc.pid}/fd"):
                if os.readlink(f"/proc/{proc.pid}/fd/{fd}") == path:
                    return
        except OSError:  # a descriptor closed while we looked
            pass
        time.sleep(0.0002)


def case_terminated(listgen, ck):
    if not os.path.isdir("/proc/self/fd"):
        raise SkipCase("no /proc: the run's open files cannot be seen")
    with TempDir() as work:
        # A listing large enough that the run is still going when the signal comes.
        # Lines that end in "." are read and not counted: 24 MB of them.
        lines = fms_bytes() + (b"-" * 118 + b".\r\n") * 200000
        ended = 0
        for signal_number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT):
            what = signal.Signals(signal_number).name
            args = board(work)
            write(os.path.join(work, "FMS.LST"), lines)
            try:
                master, slave = os.openpty()
            except OSError as e:
                raise SkipCase(f"no pseudo-terminal: {e}")
            env = clean_env(TERM="xterm")
            proc = subprocess.Popen([listgen, *args], cwd=work, env=env, stdin=subprocess.DEVNULL,
                                    stdout=slave, stderr=subprocess.PIPE, start_new_session=True)
            os.close(slave)
            wait_until_reading(proc, os.path.join(work, "FMS.LST"))
            proc.send_signal(signal_number)
            out = bytearray()
            while True:
                try:
                    chunk = os.read(master, 65536)
                except OSError:  # every descriptor of the terminal is closed
                    break
                if not chunk:
                    break
                out += chunk
            rc = proc.wait(timeout=RUN_TIMEOUT)
            os.close(master)
            proc.stderr.close()
            if rc == 0:
                continue  # the run was done before the signal came: nothing to judge
            ended += 1
            ck.equal(rc, -signal_number, f"{what}: the run ends by the signal")
            # Restored, and the last row ended (CR LF, the LF made CR LF by the terminal):
            # the shell's "Terminated" gets a line of its own.
            ck.expect(re.search(rb"\x1b\[0m\x1b\[\?25h\r+\n\Z", bytes(out)),
                      f"{what}: the terminal is not restored at the end:\n{bytes(out)[-120:]!r}")
            expect_unchanged(ck, os.path.join(work, "BULLETIN.TXT"), OLD_BULLETIN, what)
        ck.expect(ended > 0, "every run was done before its signal came")


def case_stale_temporaries(listgen, ck):
    with TempDir() as work:
        args = board(work)
        dead = os.path.join(work, ".listgen-Dead01.tmp")
        live = os.path.join(work, ".listgen-Live01.tmp")
        other_name = os.path.join(work, ".listgen-Dead01")  # no temporary's name
        write(dead, b"half a bulletin")
        write(live, b"being written")
        write(other_name, b"the sysop's own file")
        with open(live, "rb") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            result = run_pipe(listgen, args, work)
            check_exit(ck, result, 0, "run beside temporaries")
            ck.expect(not os.path.exists(dead), "a dead run's temporary was not removed")
            ck.expect(os.path.exists(live), "a live run's temporary was removed")
            ck.expect(os.path.exists(other_name), "a file not named as a temporary was removed")
        check_bulletin(ck, os.path.join(work, "BULLETIN.TXT"))


def case_concurrent_runs(listgen, ck):
    with TempDir() as work:
        args = board(work)
        for round_number in range(10):
            runs = [subprocess.Popen([listgen, *args], cwd=work, env=clean_env(),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE) for _ in range(8)]
            for proc in runs:
                try:
                    rc = proc.wait(timeout=RUN_TIMEOUT)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    rc = "hung"
                err = proc.stderr.read()
                proc.stderr.close()
                ck.equal(rc, 0, f"round {round_number}: a run beside seven others ({err!r})")
        check_bulletin(ck, os.path.join(work, "BULLETIN.TXT"))
        ck.equal(leftover_temporaries(work), [], "temporary files left")


def case_owner_kept(listgen, ck):
    require_root()
    with TempDir() as work:
        args = board(work)
        bulletin = os.path.join(work, "BULLETIN.TXT")
        os.chown(bulletin, NOBODY, NOBODY + 1)
        os.chmod(bulletin, 0o640)
        expect_written(ck, run_pipe(listgen, args, work), bulletin, "root over another's bulletin")
        info = os.stat(bulletin)
        ck.equal((info.st_uid, info.st_gid), (NOBODY, NOBODY + 1), "owner and group")
        ck.equal(oct(stat.S_IMODE(info.st_mode)), oct(0o640), "permission bits")


def case_hard_link(listgen, ck):
    with TempDir() as work:
        args = board(work)
        bulletin = os.path.join(work, "BULLETIN.TXT")
        other = os.path.join(work, "ALSO.TXT")
        os.link(bulletin, other)
        os.chmod(bulletin, 0o604)
        expect_written(ck, run_pipe(listgen, args, work), bulletin, "hard-linked bulletin")
        ck.equal(read(other), read(bulletin), "the second name shows another bulletin")
        ck.equal(os.stat(bulletin).st_nlink, 2, "links of the bulletin")
        ck.equal(oct(stat.S_IMODE(os.stat(bulletin).st_mode)), oct(0o604), "permission bits")


def case_read_only_directory(listgen, ck):
    with TempDir() as work:
        preexec = None
        if os.geteuid() == 0:  # root writes any directory: run as another user
            os.chmod(work, 0o755)
            preexec = as_user(NOBODY, NOBODY)
        boards = os.path.join(work, "board")
        os.mkdir(boards)
        args = board(boards)
        bulletin = os.path.join(boards, "BULLETIN.TXT")
        if os.geteuid() == 0:
            for name in os.listdir(boards) + [""]:
                os.chown(os.path.join(boards, name), NOBODY, NOBODY)
        os.chmod(boards, 0o555)
        expect_written(ck, run_pipe(listgen, args, boards, prepare=preexec), bulletin,
                       "writable bulletin, read-only directory")
        os.chmod(bulletin, 0o444)
        before = read(bulletin)
        expect_error(ck, run_pipe(listgen, args, boards, prepare=preexec), 70, "FILE LOCK",
                     "read-only bulletin, read-only directory")
        expect_unchanged(ck, bulletin, before, "read-only bulletin, read-only directory")


def case_foreign_symlink(listgen, ck):
    require_root()
    with TempDir() as work:
        os.chmod(work, 0o755)  # every user may look up the target: the error names its owner
        args = board(work)
        link = os.path.join(work, "BULLETIN.TXT")
        target = os.path.join(work, "TARGET.TXT")
        os.unlink(link)
        write(target, b"root's own file\n", mode=0o644)
        os.symlink("TARGET.TXT", link)
        os.lchown(link, NOBODY, NOBODY)
        result = run_pipe(listgen, args, work)
        expect_error(ck, result, 70, "FILE LOCK", "another user's link to root's file")
        ck.expect(b"BULLETIN.TXT is a symbolic link of nobody (uid 65534) to TARGET.TXT, "
                  b"a file of root (uid 0)" in result.err,
                  f"the error stream does not say why the link was refused: {result.err!r}")
        expect_unchanged(ck, target, b"root's own file\n", "another user's link to root's file")
        ck.expect(os.path.islink(link) and os.readlink(link) == "TARGET.TXT", "the link changed")
        # The link's owner owns the target: the link is followed.
        os.chown(target, NOBODY, NOBODY)
        expect_written(ck, run_pipe(listgen, args, work), target,
                       "another user's link to that user's file")
        ck.equal(os.stat(target).st_uid, NOBODY, "owner of the link's target")
        ck.expect(os.path.islink(link), "the link was replaced")


def case_long_path(listgen, ck):
    with TempDir() as work:
        board(work)
        name = "B.TXT"
        directory = work
        while len(directory) + 1 + len(name) < 4090:
            room = 4090 - len(directory) - 2 - len(name)
            directory = os.path.join(directory, "d" * max(1, min(200, room)))
            os.mkdir(directory)
        bulletin = os.path.join(directory, name)
        ck.require(len(bulletin) == 4090, f"the test made a path of {len(bulletin)} characters")
        write(os.path.join(work, "LISTGEN.CFG"),
              b"CATDIR CATS.LST\r\nFMSDIR FMS.LST\r\nOUTPUTFILE " + bulletin.encode() + b"\r\n")
        expect_written(ck, run_pipe(listgen, ["LISTGEN.CFG"], work), bulletin,
                       "4,090-character bulletin path")


def case_fifo_swapped(listgen, ck):
    with TempDir() as work:
        args = board(work)
        listing = os.path.join(work, "FMS.LST")
        regular = os.path.join(work, "regular")
        fifo = os.path.join(work, "fifo")
        stop = threading.Event()

        def swap():
            # Puts the pipe and the file in the listing's place in turn.
            while not stop.is_set():
                for source in (fifo, regular):
                    if not os.path.exists(source):
                        if source == fifo:
                            os.mkfifo(fifo)
                        else:
                            write(regular, fms_bytes())
                    os.rename(source, listing)
                    time.sleep(0.0005)
        write(listing, fms_bytes())
        swapper = threading.Thread(target=swap, daemon=True)
        swapper.start()
        outcomes = {}
        try:
            for _ in range(150):
                result = run_pipe(listgen, args, work, timeout=10)
                if not ck.expect(not result.timed_out, "a run hung on the swapped listing"):
                    break
                # A regular file just put in place is read once it has gone unchanged
                # for a second; swapped out meanwhile, it is changed (57) at the third try.
                changed = (result.rc == 57 and
                           b"the file changed while it was read" in result.err)
                ck.expect(result.rc in (0, 53) or changed, f"unexpected end: {result.describe()}")
                text = result.out.decode("utf-8", "replace")
                kind = ("written" if result.rc == 0 else "changed" if changed else
                        "error report" if "ERROR 53" in text else "entry check")
                outcomes[kind] = outcomes.get(kind, 0) + 1
        finally:
            stop.set()
            swapper.join()
        print(f"  fifo-swapped outcomes: {outcomes}")
        ck.equal(leftover_temporaries(work), [], "temporary files left")


def case_allocation_failure(listgen, ck):
    preload = os.environ.get("LISTGEN_FAILING_MALLOC")
    if not preload or not os.path.exists(preload):
        raise SkipCase("LISTGEN_FAILING_MALLOC does not name the preload library (run by CTest)")
    if b"libasan" in subprocess.run(["ldd", listgen], capture_output=True).stdout:
        raise SkipCase("built with AddressSanitizer, which owns the allocator")
    with TempDir() as work:
        args = board(work)
        ends = {}
        for n in range(1, 5000):
            env = clean_env(LD_PRELOAD=preload, LISTGEN_FAIL_ALLOCATION_AT=str(n))
            result = run_pipe(listgen, args, work, env=env)
            what = f"allocations failing from the {n}th"
            if not check_exit(ck, result, result.rc if result.rc in (0, 7) else 7, what):
                break
            ck.expect(b"terminate called" not in result.err, f"{what}: std::terminate")
            if result.rc == 7:
                check_out_of_memory(ck, result, work, what)
                ends["last-resort line" if b"Error 7" in result.out else "error report"] = n
            if result.rc == 0:
                check_bulletin(ck, os.path.join(work, "BULLETIN.TXT"))
                break
        else:
            ck.expect(False, "no run got through with 5,000 allocations")
        ck.expect("last-resort line" in ends, f"no failure came before the trap: {ends}")
        print(f"  allocation-failure: the last n ending in each way: {ends}")


def case_memory_limit(listgen, ck):
    if re.search(rb"lib[at]san", subprocess.run(["ldd", listgen], capture_output=True).stdout):
        raise SkipCase("built with a sanitizer, whose shadow memory no small limit holds")
    kib = 1024
    with TempDir() as work:
        args = board(work)

        def run(limit):
            return run_pipe(listgen, args, work, address_space=limit)

        high = least_starting_limit(run)
        ck.require(high is not None, "no run starts under 256 MiB of address space")
        ends = {}
        limit = high - 64 * kib
        through = None
        while through is None or limit <= through + 256 * kib:
            result = run(limit)
            what = f"ulimit -v {limit // kib}"
            if not started(result):
                ck.expect(limit < high, f"{what}: the program does not start, though it did "
                                        f"under {high // kib}")
            elif check_exit(ck, result, result.rc if result.rc in (0, 7) else 7, what):
                ck.expect(b"terminate called" not in result.err, f"{what}: std::terminate")
                if result.rc == 7:
                    check_out_of_memory(ck, result, work, what)
                    way = "last-resort line" if b"Error 7" in result.out else "error report"
                    ends.setdefault(way, limit // kib)
                else:
                    check_bulletin(ck, os.path.join(work, "BULLETIN.TXT"))
                    write(os.path.join(work, "BULLETIN.TXT"), OLD_BULLETIN)
                    if through is None:
                        through = limit
            limit += 4 * kib
            if limit > 256 * 1024 * kib:
                ck.require(False, "no run got through under 256 MiB")
        print(f"  memory-limit: starts from {high // kib} KiB, gets through from "
              f"{through // kib} KiB; the least limit ending in each way: {ends}")
        ck.expect("last-resort line" in ends and "error report" in ends,
                  f"the limits did not reach both ends: {ends}")


def case_blocked_terminal(listgen, ck):
    """A terminal stopped by XOFF takes no byte: the run waits in its first
    write to it, and a termination signal must still end it at once."""
    with TempDir() as work:
        args = board(work)
        try:
            master, slave = os.openpty()
        except OSError as e:
            raise SkipCase(f"no pseudo-terminal: {e}")
        modes = termios.tcgetattr(slave)
        modes[0] |= termios.IXON  # the terminal obeys XOFF (Ctrl-S)
        termios.tcsetattr(slave, termios.TCSANOW, modes)
        os.write(master, b"\x13")
        proc = subprocess.Popen([listgen, *args], cwd=work, env=clean_env(TERM="xterm"),
                                stdin=subprocess.DEVNULL, stdout=slave,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(slave)
        try:
            time.sleep(0.5)
            ck.require(proc.poll() is None, f"the run did not wait on the stopped terminal "
                                            f"(status {proc.returncode})")
            sent = time.monotonic()
            proc.send_signal(signal.SIGTERM)
            try:
                rc = proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                proc.kill()
                rc = proc.wait()
                ck.expect(False, "SIGTERM did not end the run within 5 s")
            took = time.monotonic() - sent
            ck.expect(took < 1.0, f"the run took {took:.2f} s to end after SIGTERM")
            ck.equal(rc, -signal.SIGTERM, "the run ends by the signal")
            expect_unchanged(ck, os.path.join(work, "BULLETIN.TXT"), OLD_BULLETIN,
                             "blocked terminal")
        finally:
            os.close(master)


if __name__ == "__main__":
    sys.exit(main({
        "file-size-limit": case_file_size_limit,
        "terminated": case_terminated,
        "stale-temporaries": case_stale_temporaries,
        "concurrent-runs": case_concurrent_runs,
        "owner-kept": case_owner_kept,
        "hard-link": case_hard_link,
        "read-only-directory": case_read_only_directory,
        "foreign-symlink": case_foreign_symlink,
        "long-path": case_long_path,
        "fifo-swapped": case_fifo_swapped,
        "allocation-failure": case_allocation_failure,
        "memory-limit": case_memory_limit,
        "blocked-terminal": case_blocked_terminal,
    }))
