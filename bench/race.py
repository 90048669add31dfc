#!/usr/bin/env python3
"""bench/race.py [--cpus LIST] [--runs N] [--seed N] [--changes NAMES] [SIZE]

Races listgen against a second process that changes the FMS listing while the run
reads it, the way a board does when a caller uploads a file: at a random moment of
the run it truncates the listing at a random offset, rewrites it shorter the way
cp does (O_TRUNC, then writes of 1 MiB of another listing), or rewrites it whole with
one write() of another listing of the same size. One write() sets the file's times
once, at its start, so the times alone cannot tell that it is still going on. It
counts the runs by outcome.

Every run must end in one of these ways:

  old listing      status 0, the bulletin of the listing as it was before the change
  new listing      status 0, the bulletin of the listing as the change left it
  refused (57)     status 57, "the file changed while it was read" on stderr, and the
                   bulletin that was there before the run, byte for byte
  as a stable run  the status and bulletin that a run on the changed listing, left
                   alone, gives (a cut listing can fail on its own)

and never by a signal or with another bulletin. The bulletins to compare with come
from runs on the listing left alone, before the change and after it.

SIZE is the size of the listing (default 256M; K, M and G mean KiB, MiB and GiB),
--runs the number of races (default 100), --cpus runs listgen under taskset -c LIST,
--changes the changes to make, in turn, as a list of names separated by commas
(default truncate,shorter,one-write).
The board is generated as bench/run.sh generates it, into LISTGEN_BENCH_DATA
(default build/bench-data). LISTGEN names the program (default build/listgen),
LISTGEN_BENCH_TOOLS the folder of the benchmark's tools (default build/bench).

Exit status: 0 when every run ended in one of the ways above, 1 when one did not,
2 when the race cannot be set up. Nothing here judges a duration.
"""

import argparse
import collections
import os
import random
import shutil
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def die(message):
    print(f"race.py: {message}", file=sys.stderr)
    sys.exit(2)


def to_bytes(text):
    factors = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    factor = factors.get(text[-1:].upper(), 1)
    digits = text[:-1] if factor != 1 else text
    if not digits.isdigit():
        die(f"not a size: {text}")
    return int(digits) * factor


class Board:
    """A generated board whose listing the races change and put back."""

    def __init__(self, tools, data, size, seed):
        self.dir = os.path.join(data, f"race-{size}-seed{seed}")
        generate = os.path.join(tools, "listgen_generate_board")
        if not os.path.exists(os.path.join(self.dir, "FMS.LST.kept")):
            shutil.rmtree(self.dir, ignore_errors=True)
            subprocess.run([generate, self.dir, str(size), str(seed)], check=True,
                           stdout=subprocess.DEVNULL)
            os.rename(self.path("FMS.LST"), self.path("FMS.LST.kept"))
            # The listing the rewrite puts in place: another board, a sixteenth of the size.
            other = os.path.join(self.dir, "other")
            subprocess.run([generate, other, str(max(size // 16, 4096)), str(seed + 1)],
                           check=True, stdout=subprocess.DEVNULL)
            os.rename(os.path.join(other, "FMS.LST"), self.path("FMS.LST.shorter"))
            shutil.rmtree(other)
        if not os.path.exists(self.path("FMS.LST.whole")):
            # The listing one write() puts in place: another board of the same size.
            other = os.path.join(self.dir, "other")
            subprocess.run([generate, other, str(size), str(seed + 2)], check=True,
                           stdout=subprocess.DEVNULL)
            os.rename(os.path.join(other, "FMS.LST"), self.path("FMS.LST.whole"))
            shutil.rmtree(other)
        self.shorter = self.read("FMS.LST.shorter")
        self.whole = self.read("FMS.LST.whole")
        self.size = os.path.getsize(self.path("FMS.LST.kept"))

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def path(self, name):
        return os.path.join(self.dir, name)

    def put_back(self):
        """The listing as it was, changed long enough ago that no run waits on its times.

        Its change time cannot be set back: this waits until it is over a second old."""
        shutil.copyfile(self.path("FMS.LST.kept"), self.path("FMS.LST"))
        os.utime(self.path("FMS.LST"), (time.time() - 60, time.time() - 60))
        changed = os.stat(self.path("FMS.LST")).st_ctime
        time.sleep(max(0.0, changed + SETTLED - time.time()))


class Runner:
    def __init__(self, listgen, cpus, board):
        self.command = (["taskset", "-c", cpus] if cpus else []) + [listgen, "LISTGEN.CFG"]
        self.board = board

    def start(self, bulletin):
        """Starts a run over `bulletin` as the bulletin in place."""
        with open(self.board.path("BULLETIN.TXT"), "wb") as f:
            f.write(bulletin)
        return subprocess.Popen(self.command, cwd=self.board.dir, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                env=dict(os.environ, LC_ALL="C"))

    def finish(self, process):
        """Status, stderr and the bulletin after the run."""
        _, err = process.communicate(timeout=300)
        with open(self.board.path("BULLETIN.TXT"), "rb") as f:
            return process.returncode, err.decode("utf-8", "replace"), f.read()

    def alone(self, bulletin):
        """A run on the listing as it is, with nothing changing it."""
        return self.finish(self.start(bulletin))


def truncate(path, rng, board):
    os.truncate(path, rng.randrange(board.size))
    return "truncated"


def rewrite(path, listing, most):
    """Cuts the file to nothing and writes `listing`, at most `most` bytes per write()."""
    fd = os.open(path, os.O_WRONLY | os.O_TRUNC)
    try:
        view = memoryview(listing)
        while view:
            view = view[os.write(fd, view[:most]):]
    finally:
        os.close(fd)


def rewrite_shorter(path, rng, board):
    rewrite(path, board.shorter, 1 << 20)
    return "rewritten shorter"


def rewrite_in_one_write(path, rng, board):
    rewrite(path, board.whole, len(board.whole))
    return "one write()"


CHANGES = {"truncate": truncate, "shorter": rewrite_shorter, "one-write": rewrite_in_one_write}
# How long after its last change listgen takes a listing as settled, in seconds, with a margin.
SETTLED = 1.1
BEFORE = b"the bulletin before the run\r\n"


def classify(outcome, old, new, stable):
    status, err, bulletin = outcome
    if status < 0:
        return f"FAILED: killed by signal {-status}"
    if status == 0 and bulletin == old[2]:
        return "old listing"
    if status == 0 and bulletin == new:
        return "new listing"
    if status == 57 and "the file changed while it was read" in err and bulletin == BEFORE:
        return "refused (57)"
    if (status, bulletin) == (stable[0], stable[2]):
        return f"as a stable run ({status})"
    if status == 0:
        return "FAILED: status 0 with another bulletin"
    return f"FAILED: status {status}: {err.strip()[:100]}"


def main():
    parser = argparse.ArgumentParser(description="Races listgen against a changing listing.")
    parser.add_argument("size", nargs="?", default="256M")
    parser.add_argument("--runs", type=int, default=100)
    parser.add_argument("--cpus", default="")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--changes", default=",".join(CHANGES))
    options = parser.parse_args()
    unknown = [name for name in options.changes.split(",") if name not in CHANGES]
    if unknown:
        die(f"no change named {', '.join(unknown)} (the changes: {', '.join(CHANGES)})")
    changes = [CHANGES[name] for name in options.changes.split(",")]
    listgen = os.path.abspath(os.environ.get("LISTGEN", os.path.join(ROOT, "build", "listgen")))
    tools = os.environ.get("LISTGEN_BENCH_TOOLS", os.path.join(ROOT, "build", "bench"))
    data = os.environ.get("LISTGEN_BENCH_DATA", os.path.join(ROOT, "build", "bench-data"))
    if not os.access(listgen, os.X_OK):
        die(f"no program at {listgen} (build it first)")
    if not os.access(os.path.join(tools, "listgen_generate_board"), os.X_OK):
        die(f"no listgen_generate_board in {tools} (build the benchmark's tools)")

    board = Board(tools, data, to_bytes(options.size), options.seed)
    runner = Runner(listgen, options.cpus, board)
    board.put_back()
    started = time.monotonic()
    old = runner.alone(BEFORE)
    took = time.monotonic() - started
    if old[0] != 0:
        die(f"listgen fails on the board left alone: status {old[0]}: {old[1]}")
    print(f"listing of {board.size} bytes; a run on it alone takes {took:.3f} s"
          f"{', processors ' + options.cpus if options.cpus else ''}; {options.runs} races")

    rng = random.Random(options.seed)
    counts = collections.Counter()
    for race in range(options.runs):
        board.put_back()
        change = changes[race % len(changes)]
        delay = rng.uniform(0, took * 1.2)
        done = []
        process = runner.start(BEFORE)
        changer = threading.Timer(delay, lambda: done.append(
            change(board.path("FMS.LST"), rng, board)))
        changer.start()
        outcome = runner.finish(process)
        changer.join()
        stable = runner.alone(BEFORE)  # the listing as the change left it
        new = stable[2] if stable[0] == 0 else None
        verdict = classify(outcome, old, new, stable)
        counts[(done[0] if done else change.__name__, verdict)] += 1
        if verdict.startswith("FAILED"):
            print(f"race {race + 1}: {done[0] if done else '?'} after {delay:.3f} s: {verdict}")
    board.put_back()

    print(f"{'change':<20} {'outcome':<40} runs")
    for (what, verdict), runs in sorted(counts.items()):
        print(f"{what:<20} {verdict:<40} {runs}")
    failed = sum(runs for (_, verdict), runs in counts.items() if verdict.startswith("FAILED"))
    print(f"{failed} of {options.runs} runs ended by a signal or with a wrong bulletin")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
