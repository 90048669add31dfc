#!/usr/bin/env python3
"""Large FMS listings, which the program may scan in stretches on several threads.

The binary reads a regular listing of 32 MB or more in stretches (at least
16 MB each) on several threads when the host has them; the counts must be
those of one sequential pass over the listing. Each case writes a listing
just over 32 MB, so that with two or more threads the only stretch boundary
lies exactly in its middle, and puts a chosen pattern on either side of that
offset: a CR LF split in two, a line end split from a lone LF, a code split in
two, a 0x1A mark at or across the boundary, a line of 20 MB across it. The
expected counts come from a reference implementation of the one-pass scan in this
script, and the transcript and bulletin are compared in full. On a host with one
thread the same cases check the sequential scan.

Cases: regular, crlf-split, cr-split-cr, lf-after-crlf, code-split, lone-lf-split,
dot-split, eof-end-first, eof-start-second, eof-in-crossing-line,
giant-line-across, no-cr, fractional-sizes, cr-only, no-memory-for-threads,
memory-limit-on-threads, total-beyond-a-number
"""

import os
import random
import re
import resource
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import (OLD_BULLETIN, SkipCase, TempDir, cats_bytes, cfg_bytes,  # noqa: E402
                     check_bulletin, check_exit, check_out_of_memory, check_transcript,
                     expected_transcript_lines, leftover_temporaries, least_starting_limit, main,
                     run_pipe, write, check_stderr_warnings, stderr_lines)

STRETCH = 16 << 20                 # the program's smallest stretch
SIZE = 2 * STRETCH + 8192          # two stretches; the boundary at SIZE // 2
HALF = SIZE // 2

CATEGORIES = [
    ("1", "GAM", "Games"), ("2", "UTL", "Utilities"), ("3", "COM", "Communications"),
    ("4", "BUS", "Business"), ("5", "GRA", "Graphics"), ("6", "EDU", "Education"),
    ("7", "PRG", "Programming"), ("8", "SND", "Sound"), ("9", "AB", "Two-letter code"),
    ("10", "", "Empty lines"), ("11", "TXT", "Text files"), ("12", "WIN", "Windows"),
]
CODES = [c for _d, c, _t in CATEGORIES if len(c) == 3]
CODE_WARNING = ('listgen: warning: CATDIR CATS.LST: 2 category codes are not 3 characters long, '
                'so no line ending in a 3-character code matches them: "AB" (category 9), "" (category 10)')
WORDS = [b"viewer", b"menu", b"door", b"player", b"editor", b"demo", b"archive", b"utility"]


def pool(rng, line_end=b"\r\n"):
    """Lines to build a listing from, each with its line end; about 5 in 100
    are counted, so no category passes 99,999 files."""
    lines = []
    for i in range(6000):
        kind = rng.random()
        name = b"F%06d.ZIP" % rng.randrange(10 ** 6)
        size = b"%9d" % rng.randrange(1, 100000)
        text = b" ".join(rng.choice(WORDS) for _ in range(rng.randrange(1, 12)))
        head = name.ljust(12) + size + b" 01-02-93 " + text
        if kind < 0.05:
            line = head + rng.choice(CODES).encode()
        elif kind < 0.45:
            line = b" " * 31 + b"| continued description of the file above."
        elif kind < 0.47:
            line = b""
        elif kind < 0.48:
            line = b"AB"
        elif kind < 0.49:
            line = head + b"\n" + b"lone line feed inside ZZZ"
        else:
            line = head + b" ZZZ"
        lines.append(line + line_end)
    if line_end == b"\r\n":
        lines += [b"X" * 40 + b"\r", b"\r\r\n", b"Y" * 30 + b"\r\r"]  # CR-only ends, empty lines
    return lines


def filler(rng, lines, length):
    """Exactly `length` bytes of listing lines (the last one cut)."""
    out = []
    total = 0
    while total < length:
        chunk = rng.choices(lines, k=20000)
        out += chunk
        total += sum(len(c) for c in chunk)
    return b"".join(out)[:length]


NUMBER = re.compile(rb"[ \t\n]*([+-]?(?:\d+\.?\d*|\.\d+)(?:[EeDd][+-]?\d+)?)")


def text_to_number(text):
    m = NUMBER.match(text)
    return float(m.group(1).replace(b"D", b"E").replace(b"d", b"e")) if m else 0.0


def reference(data):
    """The one-pass scan over `data`: (DirNumber, Description, FileCount, ByteTotal) of
    every category with files, in slot order."""
    mark = data.find(b"\x1a")
    if mark >= 0:
        data = data[:mark]
    lines = re.split(rb"\r\n?", data) if data else []
    if data.endswith(b"\r") or data.endswith(b"\r\n"):
        lines.pop()  # a line end closes the last line; nothing follows it
    counts = {c: [0, 0.0] for _d, c, _t in CATEGORIES}
    for line in lines:
        if line.endswith(b"."):
            continue
        entry = counts.get(line[-3:].decode("latin-1"))
        if entry is not None:
            entry[0] += 1
            entry[1] += text_to_number(line[12:21])
    rows = []
    for d, c, t in CATEGORIES:
        files, size = counts[c]
        if files:
            rows.append((d, t, files, int(size + 0.5)))
    return rows


def run_listing(listgen, ck, data, address_space=None):
    with TempDir() as work:
        write(os.path.join(work, "CATS.LST"), cats_bytes(CATEGORIES))
        write(os.path.join(work, "LISTGEN.CFG"), cfg_bytes())
        write(os.path.join(work, "FMS.LST"), data)
        rows = reference(data)
        result = run_pipe(listgen, ["LISTGEN.CFG"], work, timeout=120,
                          address_space=address_space)
        if not check_exit(ck, result, 0, "large listing"):
            return
        check_transcript(ck, result.out, expected_transcript_lines(categories=CATEGORIES, rows=rows),
                         "transcript")
        check_bulletin(ck, os.path.join(work, "BULLETIN.TXT"), CATEGORIES, rows=rows)
        # The board's odd category codes ("AB", "") are warned about, and
        # nothing but warnings appears.
        check_stderr_warnings(ck, result.err, "stderr")
        ck.expect(CODE_WARNING in stderr_lines(ck, result.err, "stderr"),
                  f"stderr does not warn about the codes AB and \"\": {result.err!r}")
        ck.equal(leftover_temporaries(work), [], "temporary files left")


def split_case(end, start, first_fill=None, second_fill=None, line_end=b"\r\n"):
    """A listing of SIZE bytes: random lines, `end` just before the boundary,
    `start` just after it."""
    def case(listgen, ck):
        rng = random.Random(zlib.crc32(end + b"|" + start))
        lines = pool(rng, line_end)
        head = first_fill if first_fill is not None else filler(rng, lines, HALF - len(end))
        tail_length = SIZE - HALF - len(start)
        tail = second_fill if second_fill is not None else filler(rng, lines, tail_length)
        data = head[len(head) - (HALF - len(end)):] + end + start + tail[:tail_length]
        assert len(data) == SIZE and data[HALF - len(end):HALF + len(start)] == end + start
        run_listing(listgen, ck, data)
    return case


def case_giant_line(listgen, ck):
    """One line of 20 MB across the boundary, counted once."""
    end = b"\r\nHUGE.ZIP        777 01-02-93 " + b"x" * (10 << 20)
    start = b"y" * (10 << 20) + b"GAM\r\n"
    split_case(end, start)(listgen, ck)


def case_no_cr(listgen, ck):
    """Line feeds only: the whole listing is one line, counted by its last three
    characters and sized by its columns 13-21."""
    rng = random.Random(6)
    lines = pool(rng, b"\n")
    data = filler(rng, lines, SIZE - 3)
    data = b"FIRST.ZIP       4321 01-02-93 " + data[30:] + b"SND"
    run_listing(listgen, ck, data[:SIZE])


def case_fractional_sizes(listgen, ck):
    """Sizes with a fraction: a sum in two stretches rounds differently from the
    one pass (900000000 + 99,990 x 0.3 + 0.502 gives 900,029,997.497 in one pass,
    but 900,029,997.502 when the second stretch is summed apart), so the program
    must fall back to the one pass."""
    rng = random.Random(8)
    quiet = [b" " * 31 + b"| continued description of the file above.\r\n",
             b"Q.ZIP       " + b"%9d" % 12345 + b" 01-02-93 not counted ZZZ\r\n"]
    first = b"BIG.ZIP     900000000 01-02-93 GAM\r\n"
    head = first + filler(rng, quiet, HALF - len(first) - 2) + b"\r\n"
    counted = b"SMALL.ZIP         0.3 GAM\r\n" * 99990 + b"LAST.ZIP        0.502 GAM\r\n"
    tail = counted + filler(rng, quiet, SIZE - HALF - len(counted))
    data = head + tail
    assert len(data) == SIZE
    seq = 900000000.0
    for _ in range(99990):
        seq += 0.3
    seq += 0.502
    apart = 0.0
    for _ in range(99990):
        apart += 0.3
    apart = 900000000.0 + (apart + 0.502)
    assert int(seq + 0.5) == 900029997 and int(apart + 0.5) == 900029998, (seq, apart)
    ck.equal(reference(data), [("1", "Games", 99992, 900029997)], "reference tally")
    run_listing(listgen, ck, data)


def case_no_memory_for_threads(listgen, ck):
    """With too little address space for the scan's threads (their stacks alone
    take 8 MB each), the stretches are read without them: same counts, no crash."""
    limit = 12 << 20
    with TempDir() as work:
        probe = run_pipe(listgen, ["NOSUCH.CFG"], work, address_space=limit)
        if probe.rc != 53:
            # A sanitizer build reserves far more address space than this.
            raise SkipCase(f"the binary does not start within {limit >> 20} MB")
    rng = random.Random(9)
    run_listing(listgen, ck, filler(rng, pool(rng), SIZE), address_space=limit)


def case_memory_limit_on_threads(listgen, ck):
    """A listing scanned in stretches on every processor, under `ulimit -v` in
    steps of 64 KiB from the least limit at which the program starts to past
    the one at which every thread gets its stack and block. Each run ends with
    0 or 7, never by a signal, and one ending with 7 keeps the old bulletin.
    The threads' stacks are held to 1 MiB, so that each thread more takes a
    step of about 1 MiB and the sweep is short. Below the limit at which
    every thread starts, some threads fail to allocate at once."""
    kib, mib = 1 << 10, 1 << 20
    share = 2 * mib  # the least part of the listing the program starts a thread for
    threads = min(len(os.sched_getaffinity(0)), 32)  # a listing of 66 MiB at most
    stack = 1 * mib
    rng = random.Random(11)
    data = filler(rng, pool(rng), max(threads + 1, 4) * share)
    rows = reference(data)
    with TempDir() as work:
        write(os.path.join(work, "CATS.LST"), cats_bytes(CATEGORIES))
        write(os.path.join(work, "LISTGEN.CFG"), cfg_bytes())
        write(os.path.join(work, "FMS.LST"), data)
        bulletin = os.path.join(work, "BULLETIN.TXT")
        write(bulletin, OLD_BULLETIN)

        def run(limit):
            return run_pipe(listgen, ["LISTGEN.CFG"], work, address_space=limit, prepare=lambda:
                            resource.setrlimit(resource.RLIMIT_STACK, (stack, stack)))

        if run_pipe(listgen, ["NOSUCH.CFG"], work, address_space=256 * mib).rc != 53:
            # A sanitizer runtime reserves far more address space than this.
            raise SkipCase("the binary does not start within 256 MiB of address space")
        least = least_starting_limit(run)
        ends = {}
        highest = least + threads * (stack + mib // 2) + 2 * mib
        for limit in range(least, highest, 64 * kib):
            result = run(limit)
            what = f"ulimit -v {limit // kib} on {threads} processors"
            if not check_exit(ck, result, result.rc if result.rc in (0, 7) else 7, what):
                continue
            if result.rc == 7:
                check_out_of_memory(ck, result, work, what, CATEGORIES, rows)
            else:
                check_bulletin(ck, bulletin, CATEGORIES, rows=rows)
                write(bulletin, OLD_BULLETIN)
            ends[result.rc] = ends.get(result.rc, 0) + 1
        print(f"  memory-limit-on-threads: from {least // kib} to {highest // kib} KiB on "
              f"{threads} processors, runs ending with each status: {ends}")
        ck.equal(result.rc, 0, f"no run got through under {highest // kib} KiB")
        ck.expect(7 in ends, f"no limit ended the run with error 7: {ends}")


def case_total_beyond_a_number(listgen, ck):
    """Two sizes of 1D308, one in each stretch: each is a number, their sum is not.
    The addition raises error 6 (overflow), as in one pass, and no bulletin is written."""
    rng = random.Random(10)
    lines = pool(rng)
    huge = b"\r\nHUGE.ZIP        1D308 01-02-93 GAM\r\n"
    data = huge + filler(rng, lines, HALF - 2 * len(huge)) + huge
    data += filler(rng, lines, SIZE - len(data))
    with TempDir() as work:
        write(os.path.join(work, "CATS.LST"), cats_bytes(CATEGORIES))
        write(os.path.join(work, "LISTGEN.CFG"), cfg_bytes())
        write(os.path.join(work, "FMS.LST"), data[:SIZE])
        result = run_pipe(listgen, ["LISTGEN.CFG"], work, timeout=120)
        check_exit(ck, result, 6, "byte total beyond a number")
        ck.equal(b" ERROR 6, OVERFLOW" in result.out, True, "error 6 on the transcript")
        ck.equal(os.path.exists(os.path.join(work, "BULLETIN.TXT")), False, "no bulletin")


if __name__ == "__main__":
    sys.exit(main({
        "regular": split_case(b"", b""),
        "crlf-split": split_case(b"\r\nA.ZIP             11 01-02-93 split CR LF GAM\r", b"\nUTL\r\n"),
        "cr-split-cr": split_case(b"\r\nB.ZIP             12 01-02-93 two CRs COM\r", b"\r\n"),
        "lf-after-crlf": split_case(b"\r\nC.ZIP             13 01-02-93 GAM\r\n", b"\nBUS\r\n"),
        "code-split": split_case(b"\r\nD.ZIP             14 01-02-93 code split G", b"AM\r\n"),
        "lone-lf-split": split_case(b"\r\nE.ZIP             15 01-02-93 a lone LF\n", b"GRA\r\n"),
        "dot-split": split_case(b"\r\nF.ZIP             16 01-02-93 ends in a dot GAM.", b"\r\nEDU\r\n"),
        "eof-end-first": split_case(b"\r\nG.ZIP             17 01-02-93 PRG\r\n\x1a", b"SND\r\n"),
        "eof-start-second": split_case(b"\r\nH.ZIP             18 01-02-93 PRG\r\n", b"\x1aSND\r\n"),
        "eof-in-crossing-line": split_case(b"\r\nI.ZIP             19 01-02-93 crossing ",
                                           b"TXT\x1aWIN\r\n"),
        "giant-line-across": case_giant_line,
        "no-cr": case_no_cr,
        "fractional-sizes": case_fractional_sizes,
        "cr-only": split_case(b"\rJ.ZIP             20 01-02-93 WIN\r", b"AB\r", line_end=b"\r"),
        "no-memory-for-threads": case_no_memory_for_threads,
        "memory-limit-on-threads": case_memory_limit_on_threads,
        "total-beyond-a-number": case_total_beyond_a_number,
    }))
