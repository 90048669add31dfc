#!/usr/bin/env python3
"""A stress run, not a test: a second process keeps swapping a directory of
the board, or the bulletin, for another user's link into a root-only
directory, while listgen runs as root again and again. It counts the runs by
outcome and checks after each that nothing in the root-only directory
changed. It exits 1 when something there did, and never fails on time.

    bench/link_race.py [BUILD/listgen] [RUNS]

Run it as root; the other user is nobody (65534).
"""

import ctypes
import multiprocessing
import os
import shutil
import stat
import subprocess
import sys
import tempfile
from collections import Counter

NOBODY = 65534
RENAME_EXCHANGE = 2
HERE = os.path.dirname(os.path.abspath(__file__))

libc = ctypes.CDLL(None, use_errno=True)


def exchange(a, b):
    libc.renameat2(-100, a.encode(), -100, b.encode(), RENAME_EXCHANGE)  # AT_FDCWD


def swapper(a, b, stop):
    while not stop.is_set():
        exchange(a, b)


def snapshot(root):
    seen = {}
    for directory, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(directory, name)
            info = os.lstat(path)
            content = open(path, "rb").read() if stat.S_ISREG(info.st_mode) else b""
            seen[path] = (info.st_mode, info.st_uid, info.st_nlink, content)
    return seen


def board(work, output):
    """A board whose `shared` directory belongs to nobody, and root's `vault`."""
    shared, vault = os.path.join(work, "shared"), os.path.join(work, "vault")
    os.makedirs(os.path.join(shared, "d"))
    os.mkdir(vault, 0o700)
    for name in ("secret", "BULLETIN.TXT"):
        with open(os.path.join(vault, name), "wb") as f:
            f.write(b"root's own file\n")
    for path in (shared, os.path.join(shared, "d")):
        os.chown(path, NOBODY, NOBODY)
    with open(os.path.join(work, "CATS.LST"), "wb") as f:
        f.write(b"1,UTL,Utilities\r\n")
    with open(os.path.join(work, "FMS.LST"), "wb") as f:
        f.write(b"UTIL.ZIP       1234 01-01-26  A file  UTL\r\n" * 200)
    with open(os.path.join(work, "LISTGEN.CFG"), "wb") as f:
        f.write(b"CATDIR CATS.LST\r\nFMSDIR FMS.LST\r\nOUTPUTFILE " + output.encode() + b"\r\n")
    return shared, vault


def plant_link(target, at):
    os.symlink(target, at)
    os.lchown(at, NOBODY, NOBODY)


def race(listgen, runs, what, prepare, output):
    work = tempfile.mkdtemp(prefix="listgen-race-")
    try:
        shared, vault = board(work, output)
        a, b = prepare(shared, vault)
        before = snapshot(vault)
        stop = multiprocessing.Event()
        swapping = multiprocessing.Process(target=swapper, args=(a, b, stop))
        swapping.start()
        outcomes, touched = Counter(), 0
        for _ in range(runs):
            try:
                run = subprocess.run([listgen, "LISTGEN.CFG"], cwd=work, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     timeout=20)
                outcomes[f"status {run.returncode}"] += 1
            except subprocess.TimeoutExpired:
                outcomes["hung"] += 1
            if snapshot(vault) != before:
                touched += 1
                before = snapshot(vault)
        stop.set()
        swapping.join()
        shown = ", ".join(f"{count} {outcome}" for outcome, count in sorted(outcomes.items()))
        print(f"{what}: {runs} runs: {shown}; root's directory changed after {touched}")
        return touched == 0 and outcomes["hung"] == 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


def linked_directory(shared, vault):
    plant_link(vault, os.path.join(shared, "swap"))
    return os.path.join(shared, "d"), os.path.join(shared, "swap")


def linked_bulletin(shared, vault):
    plant_link("d/secret", os.path.join(shared, "BULLETIN.TXT"))
    with open(os.path.join(shared, "d", "secret"), "wb") as f:
        f.write(b"nobody's own\n")
    os.chown(os.path.join(shared, "d", "secret"), NOBODY, NOBODY)
    plant_link(vault, os.path.join(shared, "swap"))
    return os.path.join(shared, "d"), os.path.join(shared, "swap")


def fifo_or_link(shared, vault):
    fifo = os.path.join(shared, "BULLETIN.TXT")
    os.mkfifo(fifo, 0o666)
    os.chown(fifo, NOBODY, NOBODY)
    # A reader that never reads, held open by this process.
    fifo_or_link.reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    plant_link(os.path.join(vault, "secret"), os.path.join(shared, "swap"))
    return fifo, os.path.join(shared, "swap")


def main():
    if os.geteuid() != 0:
        print("link_race.py: run it as root", file=sys.stderr)
        return 2
    listgen = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                              os.path.join(HERE, "..", "build", "listgen"))
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    ok = race(listgen, runs, "a directory on the path swapped for a link", linked_directory,
              "SHARED/D/BULLETIN.TXT")
    ok &= race(listgen, runs, "a linked bulletin's directory swapped for a link",
               linked_bulletin, "SHARED/BULLETIN.TXT")
    ok &= race(listgen, runs, "the bulletin swapped between a named pipe and a link",
               fifo_or_link, "SHARED/BULLETIN.TXT")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
