#!/usr/bin/env python3
"""Real host faults and odd inputs, on the built binary (transcript on a pipe).

For every failing run: the exit status, the error report (or the entry check
line) at the end of the transcript, the old bulletin unchanged and no temporary
file ".listgen-*" left in its directory. No run may hang or die from a signal.

Cases:
  config-is-directory      the configuration file is a directory: 75
  input-is-directory       CATDIR or FMSDIR names a directory: entry check, 53
  output-is-directory      OUTPUTFILE names a directory: 75, the directory untouched
  output-missing-directory OUTPUTFILE in a missing directory: 76
  catdir-wildcard          CATDIR with "*" or "?" (matching files exist): 53
  config-name-wildcard     "*.CFG" / "LISTGEN.CF?" on the command line: 64
  long-component           a 300-character component (configuration name, OUTPUTFILE:
                           64; CATDIR: 53) and a configuration path over PATH_MAX: 64
  listing-fifo             category list or FMS listing a named pipe: 53, no hang
  listing-dev-null         CATDIR or FMSDIR /dev/null: 53
  config-special           the configuration file a named pipe or /dev/null: no hang,
                           an empty configuration (53)
  bulletin-dev-full        OUTPUTFILE /dev/full (directly and through a link): 61,
                           /dev/full still the character device, the link kept
  odd-config               NUL, 0x1A, CR-only and LF-only line ends, bytes 0x80-0xFF
                           in the configuration
  odd-catlist              the same in the category list
  odd-listing              the same in the FMS listing
  huge-lines               lines of a megabyte: error 14 in the configuration and the
                           category list; a listing line of any length is read
  fuzz                     200 deterministic mutations of the three input files: every
                           run ends with a result or a numbered error report
  config-symlink           the configuration file, or a directory on its path, a link
  case-insensitive         lower-case names on disk found through upper-cased settings,
                           "/" and "\\" as separators, an exact match preferred
  high-byte-names          names with CP437 letters matched through UpperCase (ä/Ä)
  bulletin-fails-midway    errors 15 and 5 after the header was written: the old bulletin
                           unchanged (atomic replacement), none left when there was none
  bulletin-symlink         the bulletin a link (relative, absolute, dangling): replaced
                           at its target, the link kept
  bulletin-permissions     an existing bulletin keeps its permission bits; a new one
                           gets 0666 less the umask
  few-descriptors          `ulimit -n 5`: the entry check cannot look for the category
                           list in its own directory, 67 with the host's reason
"""

import os
import random
import re
import resource
import stat
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import (ADVICE, CATEGORIES, FILES, OLD_BULLETIN, SkipCase, TempDir, cats_bytes,  # noqa: E402
                     cfg_bytes, check_bulletin, check_exit, check_terminal_safety,
                     check_transcript, check_transcript_safety, clean_env, device_still_there,
                     entry_failure_text, error_report_text, expected_transcript_lines, fms_bytes,
                     glyph_pattern, glyphs, leftover_temporaries, main, read, restore_device,
                     run_pipe, run_pty, check_stderr_failure, check_stderr_warnings, stderr_lines,
                     wait_until_quiet, write, write_board)

MESSAGES = {
    5: "ILLEGAL FUNCTION CALL", 6: "OVERFLOW", 7: "OUT OF MEMORY", 9: "SEGMENT OR STACK EXPIRED",
    11: "DIVIDE BY 0", 14: "OUT OF VARIABLE SPACE", 24: "DEVICE TIMEOUT", 25: "DEVICE FAULT",
    27: "NO PAPER", 52: "IMPROPER FILE LOGIC", 53: "FILE NOT ACCESSABLE", 54: "BAD FILE MODE",
    55: "FILE IS OPEN", 57: "DEVICE I/O", 58: "FILE EXISTS", 61: "DISK IS FULL",
    62: "UNEXPECTED END OF FILE", 64: "BAD FILE NAME", 67: "TOO MANY FILES OPEN",
    68: "DEVICE UNNAVAILABLE", 70: "FILE LOCK", 71: "DISK IS NOT READY", 72: "DISK MEDIA ERROR",
    73: "ADVANCED FEATURE UNNAVAILABLE", 74: "RENAME ACROSS DISKS", 75: "BAD PATH/FILE",
    76: "PATH NOT FOUND",
}


# --------------------------------------------------------------------------
# Expectations shared by the cases


def expect_error(ck, result, number, what):
    """The run ended through the error report with `number`."""
    if not check_exit(ck, result, number, what):
        return
    text = result.out.decode("utf-8", "replace")
    if number in MESSAGES:
        report = re.escape(error_report_text(number, MESSAGES[number]))
    else:  # a number outside the table: the location message
        report = re.escape(f" ERROR {number}, ") + r" AT PGM-CTR \d+ \n {18}" + re.escape(ADVICE + "\n")
    ck.expect(re.search("(?:^|\n)" + report + r"\Z", text),
              f"{what}: the transcript should end with the report of error {number}; "
              f"got the end\n{text[-300:]!r}")
    check_stderr_failure(ck, result.err, what, number)


def expect_entry_failure(ck, result, dots, value, what):
    """The run ended at the entry check, which names `value` (a str of glyphs)."""
    if not check_exit(ck, result, 53, what):
        return
    ck.equal(result.out.decode("utf-8", "replace"), entry_failure_text(dots, value), f"{what}: transcript")
    check_stderr_failure(ck, result.err, what)


def expect_old_bulletin(ck, directory, what, name="BULLETIN.TXT"):
    path = os.path.join(directory, name)
    try:
        ck.equal(read(path), OLD_BULLETIN, f"{what}: the old bulletin")
    except OSError as e:
        ck.expect(False, f"{what}: the old bulletin is gone: {e}")
    ck.equal(leftover_temporaries(directory), [], f"{what}: temporary files left")


def board_with_old_bulletin(work, **settings):
    write_board(work, old_bulletin=OLD_BULLETIN, **settings)
    return ["LISTGEN.CFG"]


# --------------------------------------------------------------------------
# Directories, wildcards, long names


def case_config_is_directory(listgen, ck):
    with TempDir() as work:
        board_with_old_bulletin(work)
        os.mkdir(os.path.join(work, "DIR.CFG"))
        expect_error(ck, run_pipe(listgen, ["DIR.CFG"], work), 75, "configuration a directory")
        expect_old_bulletin(ck, work, "configuration a directory")


def case_input_is_directory(listgen, ck):
    """The category list or the listing naming a directory fails the entry check."""
    for setting, dots, name, what in (("catdir", 1, "CATSDIR.LST", "category list a directory"),
                                      ("fmsdir", 2, "FMSDIR.LST", "FMS listing a directory")):
        with TempDir() as work:
            args = board_with_old_bulletin(work, **{setting: name})
            os.mkdir(os.path.join(work, name))
            expect_entry_failure(ck, run_pipe(listgen, args, work), dots, name, what)
            expect_old_bulletin(ck, work, what)


def case_output_is_directory(listgen, ck):
    with TempDir() as work:
        args = board_with_old_bulletin(work, output="OUT.DIR")
        out_dir = os.path.join(work, "OUT.DIR")
        os.mkdir(out_dir)
        write(os.path.join(out_dir, "KEEP.TXT"), b"keep")
        expect_error(ck, run_pipe(listgen, args, work), 75, "OUTPUTFILE a directory")
        ck.expect(os.path.isdir(out_dir), "the directory named by OUTPUTFILE was replaced")
        ck.equal(sorted(os.listdir(out_dir)), ["KEEP.TXT"], "the directory's entries")
        expect_old_bulletin(ck, work, "OUTPUTFILE a directory")
        ck.equal(leftover_temporaries(out_dir), [], "temporary files in the directory")


def case_output_missing_directory(listgen, ck):
    with TempDir() as work:
        for output in ("NODIR\\BULLETIN.TXT", "NODIR/BULLETIN.TXT", "BULLETIN.TXT/X/Y.TXT"):
            args = board_with_old_bulletin(work, output=output)
            result = run_pipe(listgen, args, work)
            expect_error(ck, result, 76, f"OUTPUTFILE {output}")
            expect_old_bulletin(ck, work, f"OUTPUTFILE {output}")
            ck.expect(not os.path.exists(os.path.join(work, "NODIR")), "NODIR was created")


def case_catdir_wildcard(listgen, ck):
    with TempDir() as work:
        for dots, key, value in ((1, "catdir", "C*.LST"), (1, "catdir", "CATS.?ST"),
                                 (2, "fmsdir", "*.LST"), (2, "fmsdir", "FMS.LS?")):
            args = board_with_old_bulletin(work, **{key: value})
            expect_entry_failure(ck, run_pipe(listgen, args, work), dots, value,
                                 f"{key.upper()} {value}")
            expect_old_bulletin(ck, work, f"{key.upper()} {value}")


def case_config_name_wildcard(listgen, ck):
    with TempDir() as work:
        board_with_old_bulletin(work)
        for name in ("*.CFG", "LISTGEN.CF?", "*ISTGEN.CFG"):
            expect_error(ck, run_pipe(listgen, [name], work), 64, f"configuration name {name!r}")
        expect_old_bulletin(ck, work, "wildcard configuration names")


def case_long_component(listgen, ck):
    with TempDir() as work:
        board_with_old_bulletin(work)
        long_name = "A" * 300 + ".CFG"
        expect_error(ck, run_pipe(listgen, [long_name], work), 64, "300-character configuration name")
        deep = ("D" * 200 + "/") * 25 + "LISTGEN.CFG"  # 5036 characters, over PATH_MAX
        expect_error(ck, run_pipe(listgen, [deep], work), 64, "configuration path over PATH_MAX")
        args = board_with_old_bulletin(work, output="B" * 300 + ".TXT")
        expect_error(ck, run_pipe(listgen, args, work), 64, "300-character OUTPUTFILE")
        expect_old_bulletin(ck, work, "300-character OUTPUTFILE")
        args = board_with_old_bulletin(work, output="X" * 300 + "\\BULLETIN.TXT")
        expect_error(ck, run_pipe(listgen, args, work), 64, "300-character directory in OUTPUTFILE")
        expect_old_bulletin(ck, work, "300-character directory in OUTPUTFILE")
        value = "C" * 300 + ".LST"
        args = board_with_old_bulletin(work, catdir=value)
        result = run_pipe(listgen, args, work)
        check_exit(ck, result, 53, "300-character CATDIR")
        ck.expect(result.out.endswith(b" No " + value.encode() + b" Found! \n"),
                  f"300-character CATDIR: no not-found line:\n{result.describe()}")
        expect_old_bulletin(ck, work, "300-character CATDIR")


# --------------------------------------------------------------------------
# Special files


def case_listing_fifo(listgen, ck):
    with TempDir() as work:
        board_with_old_bulletin(work, catdir="PIPE.LST")
        os.mkfifo(os.path.join(work, "PIPE.LST"))
        expect_entry_failure(ck, run_pipe(listgen, ["LISTGEN.CFG"], work), 1, "PIPE.LST",
                             "category list a named pipe")
        expect_old_bulletin(ck, work, "category list a named pipe")
        board_with_old_bulletin(work, fmsdir="PIPE.LST")
        expect_entry_failure(ck, run_pipe(listgen, ["LISTGEN.CFG"], work), 2, "PIPE.LST",
                             "FMS listing a named pipe")
        expect_old_bulletin(ck, work, "FMS listing a named pipe")


def case_listing_dev_null(listgen, ck):
    if not os.path.exists("/dev/null"):
        raise SkipCase("/dev/null missing")
    with TempDir() as work:
        args = board_with_old_bulletin(work, catdir="/dev/null")
        expect_entry_failure(ck, run_pipe(listgen, args, work), 1, "/DEV/NULL", "CATDIR /dev/null")
        expect_old_bulletin(ck, work, "CATDIR /dev/null")
        args = board_with_old_bulletin(work, fmsdir="\\dev\\null")
        expect_entry_failure(ck, run_pipe(listgen, args, work), 2, "\\DEV\\NULL", "FMSDIR \\dev\\null")
        expect_old_bulletin(ck, work, "FMSDIR \\dev\\null")
        ck.expect(device_still_there("/dev/null", 1, 3), "/dev/null is no longer the null device")


def case_config_special(listgen, ck):
    with TempDir() as work:
        board_with_old_bulletin(work)
        os.mkfifo(os.path.join(work, "PIPE.CFG"))
        for name in ("PIPE.CFG", "/dev/null"):
            result = run_pipe(listgen, [name], work)
            what = f"configuration file {name}"
            if not check_exit(ck, result, 53, what):
                continue
            text = result.out.decode("utf-8", "replace")
            ck.expect(text == entry_failure_text(1, "") or
                      text.endswith(error_report_text(53, MESSAGES[53])),
                      f"{what}: an empty configuration (\" No  Found! \") or error 53 expected:\n{text!r}")
            expect_old_bulletin(ck, work, what)


def case_bulletin_dev_full(listgen, ck):
    if not device_still_there("/dev/full", 1, 7):
        raise SkipCase("/dev/full is not available")
    with TempDir() as work:
        try:
            args = board_with_old_bulletin(work, output="/dev/full")
            expect_error(ck, run_pipe(listgen, args, work), 61, "OUTPUTFILE /dev/full")
            ck.expect(device_still_there("/dev/full", 1, 7),
                      "/dev/full is no longer the character device 1,7 after the run")
            ck.equal(leftover_temporaries("/dev"), [], "temporary files in /dev")
            os.symlink("/dev/full", os.path.join(work, "FULL.TXT"))
            args = board_with_old_bulletin(work, output="FULL.TXT")
            expect_error(ck, run_pipe(listgen, args, work), 61, "OUTPUTFILE a link to /dev/full")
            ck.expect(os.path.islink(os.path.join(work, "FULL.TXT")) and
                      os.readlink(os.path.join(work, "FULL.TXT")) == "/dev/full",
                      "the link to /dev/full was not kept")
            ck.expect(device_still_there("/dev/full", 1, 7),
                      "/dev/full is no longer the character device 1,7 after the run through a link")
            expect_old_bulletin(ck, work, "OUTPUTFILE /dev/full")
        finally:
            if not restore_device("/dev/full", 1, 7):
                ck.expect(False, "/dev/full could not be restored")


# --------------------------------------------------------------------------
# Odd bytes in the input files


def write_run_board(work, cfg=None, cats=None, fms=None):
    """Writes a board of the given inputs, the default ones elsewhere, and the old bulletin."""
    write(os.path.join(work, "LISTGEN.CFG"), cfg if cfg is not None else cfg_bytes())
    write(os.path.join(work, "CATS.LST"), cats if cats is not None else cats_bytes())
    write(os.path.join(work, "FMS.LST"), fms if fms is not None else fms_bytes())
    write(os.path.join(work, "BULLETIN.TXT"), OLD_BULLETIN)


def run_board(listgen, work, cfg=None, cats=None, fms=None):
    write_run_board(work, cfg=cfg, cats=cats, fms=fms)
    return run_pipe(listgen, ["LISTGEN.CFG"], work)


LF_ONLY = ("listgen: warning: {what}: its lines end in LF alone, so it reads as one single "
           "line; convert it to CR LF with: sed -i 's/\\r*$/\\r/' {path}\n")


def expect_success(ck, result, work, what, categories=CATEGORIES, files=FILES, bulletin=None,
                   stderr="", **names):
    if not check_exit(ck, result, 0, what):
        return
    check_transcript(ck, result.out, expected_transcript_lines(categories=categories, files=files,
                                                               **names), what)
    ck.equal(result.err.decode("utf-8", "replace"), stderr, f"{what}: stderr")
    check_bulletin(ck, bulletin or os.path.join(work, "BULLETIN.TXT"), categories, files)
    ck.equal(leftover_temporaries(work), [], f"{what}: temporary files left")


def case_odd_config(listgen, ck):
    with TempDir() as work:
        expect_success(ck, run_board(listgen, work, cfg=cfg_bytes(line_end="\r")), work,
                       "configuration with CR-only line ends")
        write(os.path.join(work, "C.LST"), cats_bytes())
        write(os.path.join(work, "F.LST"), fms_bytes())
        lf_only = cfg_bytes("C.LST", "F.LST", "B.TXT", line_end="\n").split(b"\n", 1)[1]
        result = run_board(listgen, work, cfg=lf_only)
        expect_entry_failure(ck, result, 1, glyphs(b"C.LST\nFMSDIR F.LST\nOUTPUTFILE B.TXT\n"),
                             "configuration with LF-only line ends")
        expect_old_bulletin(ck, work, "configuration with LF-only line ends")
        eof = cfg_bytes().replace(b"OUTPUTFILE", b"\x1aOUTPUTFILE")
        result = run_board(listgen, work, cfg=eof)
        expect_error(ck, result, 64, "configuration with 0x1A before OUTPUTFILE")
        ck.expect(b"File List will be output to......................: \n" in result.out,
                  "0x1A before OUTPUTFILE: the report should show an empty OUTPUTFILE")
        expect_old_bulletin(ck, work, "configuration with 0x1A")
        nul_workdir = b"WORKDIR \x00\x01\xff\\\r\n; a comment \x00\x1b[2J\r\n" + cfg_bytes()
        expect_success(ck, run_board(listgen, work, cfg=nul_workdir), work,
                       "configuration with NUL bytes in WORKDIR and a comment")
        nul_catdir = cfg_bytes(catdir="CATS\x00.LST")
        result = run_board(listgen, work, cfg=nul_catdir)
        check_exit(ck, result, 53, "CATDIR with a NUL byte")
        ck.expect(re.fullmatch(" Checking for valid Entries. No " + glyph_pattern(b"CATS\x00.LST") +
                               " Found! \n", result.out.decode("utf-8", "replace")),
                  f"CATDIR with a NUL byte: transcript {result.out!r}")
        expect_old_bulletin(ck, work, "CATDIR with a NUL byte")
        high = b"; \x80\x9b\xff\r\n" + cfg_bytes(output="BULLETIN.TXT\x84\xe1")
        result = run_board(listgen, work, cfg=high)
        # A new file takes the UTF-8 form of the name's code page 437 letters.
        written = os.path.join(os.fsencode(work), "BULLETIN.TXT\u00c4\u00df".encode())
        expect_success(ck, result, work, "OUTPUTFILE with bytes 0x84, 0xE1", bulletin=written,
                       output="BULLETIN.TXT" + glyphs(b"\x8e\xe1"))
        ck.equal(read(os.path.join(work, "BULLETIN.TXT")), OLD_BULLETIN,
                 "OUTPUTFILE BULLETIN.TXT\\x84\\xE1: BULLETIN.TXT itself")


def case_odd_catlist(listgen, ck):
    with TempDir() as work:
        expect_success(ck, run_board(listgen, work, cats=cats_bytes(line_end="\r")), work,
                       "category list with CR-only line ends")
        # After a closing quote line feeds are skipped, so quoted records still read one by
        # one, and the line ends need no word.
        expect_success(ck, run_board(listgen, work, cats=cats_bytes(line_end="\n")), work,
                       "category list with LF-only line ends, quoted descriptions")
        # Unquoted, a lone LF is dropped inside the field: the fields run into each other
        # and the third record finds no second field (error 62).
        unquoted = b"".join(f"{d},{c},{t}\n".encode() for d, c, t in CATEGORIES[:3])
        result = run_board(listgen, work, cats=unquoted)
        expect_error(ck, result, 62, "category list with LF-only line ends, unquoted")
        expect_old_bulletin(ck, work, "category list with LF-only line ends, unquoted")
        eof = cats_bytes(CATEGORIES[:2]) + b"\x1a" + cats_bytes(CATEGORIES[2:])
        expect_success(ck, run_board(listgen, work, cats=eof), work,
                       "category list with 0x1A after two records", categories=CATEGORIES[:2])
        odd = [(d, c, t.replace(" ", "\x00") + "\x80\xff\x1b[2J") for d, c, t in CATEGORIES]
        result = run_board(listgen, work, cats=cats_bytes(odd))
        expect_success_shape(ck, result, work, "category list with NUL, ESC and high bytes")
        trailing = cats_bytes() + b"\r\n"  # an empty line at the end: error 62
        expect_error(ck, run_board(listgen, work, cats=trailing), 62,
                     "category list ending with an empty line")
        expect_old_bulletin(ck, work, "category list ending with an empty line")


def expect_success_shape(ck, result, work, what):
    """A successful run whose rows are not compared (odd bytes in them)."""
    if not check_exit(ck, result, 0, what):
        return
    check_transcript_safety(ck, result.out, what)
    ck.expect(result.out.endswith(b" Total Files... 6\nBye...\n"), f"{what}: end of the transcript:\n"
              f"{result.out[-200:]!r}")
    ck.equal(result.err, b"", f"{what}: stderr")


def case_odd_listing(listgen, ck):
    with TempDir() as work:
        expect_success(ck, run_board(listgen, work, fms=fms_bytes(line_end="\r")), work,
                       "listing with CR-only line ends")
        expect_success(ck, run_board(listgen, work, fms=fms_bytes(line_end="\n")), work,
                       "listing with LF-only line ends (one line, ending in LF)", files=[],
                       stderr=LF_ONLY.format(what="FMSDIR FMS.LST", path="FMS.LST") +
                       'listgen: warning: FMSDIR FMS.LST: none of its lines matched a category code '
                       '(1 line, 0 skipped, 0 matched); the endings met most often: "e.\\n" (1 line)\n')
        single = fms_bytes(line_end="\n")[:-len(b"above.\n")] + b"GAM"
        expect_success(ck, run_board(listgen, work, fms=single), work,
                       "listing with LF-only line ends, one line ending in GAM",
                       files=[("X", 1000, "GAM")],
                       stderr=LF_ONLY.format(what="FMSDIR FMS.LST", path="FMS.LST"))
        eof = fms_bytes(FILES[:3]) + b"\x1a" + fms_bytes(FILES[3:])
        expect_success(ck, run_board(listgen, work, fms=eof), work,
                       "listing with 0x1A after three files", files=FILES[:3])
        nul = fms_bytes().replace(b"An uploaded", b"An\x00\x00upl\x80\xff\x1b[")
        expect_success(ck, run_board(listgen, work, fms=nul), work,
                       "listing with NUL, ESC and high bytes")
        bare = b"\x00" * 5000 + b"\r\n" + bytes(range(0x80, 0x100)) * 40 + b"\r\n" + fms_bytes()
        expect_success(ck, run_board(listgen, work, fms=bare), work,
                       "listing with long lines of NUL and high bytes")


def case_huge_lines(listgen, ck):
    """Lines of a megabyte: a configuration line or a category field longer than
    the program's text limit (65,536 characters) is error 14; a listing line of
    any length is read (only its first 21 and last 3 characters matter)."""
    with TempDir() as work:
        big = b"y" * 1_000_000
        result = run_board(listgen, work, cfg=b"; " + big + b"\r\n" + cfg_bytes())
        what = "configuration with a comment line of a megabyte"
        expect_error(ck, result, 14, what)
        expect_old_bulletin(ck, work, what)
        result = run_board(listgen, work, cfg=cfg_bytes(output="B" + "x" * 1_000_000))
        expect_error(ck, result, 14, "OUTPUTFILE of a megabyte")
        expect_old_bulletin(ck, work, "OUTPUTFILE of a megabyte")
        result = run_board(listgen, work, fms=fms_bytes() + big + b"GAM\r\n")
        expect_success(ck, result, work, "listing with a line of a megabyte ending in GAM",
                       files=FILES + [("BIG", 0, "GAM")])
        result = run_board(listgen, work, cats=cats_bytes() + b'5,BIG,"' + big + b'"\r\n')
        what = "category list with a description of a megabyte"
        expect_error(ck, result, 14, what)
        expect_old_bulletin(ck, work, what)


def mutate(rng, data, count):
    data = bytearray(data)
    specials = [0x00, 0x1A, 0x0D, 0x0A, 0x22, 0x2C, 0x2E, 0x20, 0x09, 0x1B, 0x7F, 0xFF, 0x9B]
    for _ in range(count):
        choice = rng.random()
        position = rng.randrange(len(data) + 1)
        byte = rng.choice(specials) if rng.random() < 0.6 else rng.randrange(256)
        if choice < 0.45 or not data:
            data[position:position] = bytes([byte]) * rng.choice((1, 1, 1, 3, 60))
        elif choice < 0.75:
            del data[min(position, len(data) - 1)]
        else:
            data[min(position, len(data) - 1)] = byte
    return bytes(data)


def case_fuzz(listgen, ck):
    # LISTGEN_E2E_FUZZ_RUNS and LISTGEN_E2E_FUZZ_SEED allow a longer hunt by hand.
    runs = int(os.environ.get("LISTGEN_E2E_FUZZ_RUNS", "200"))
    rng = random.Random(int(os.environ.get("LISTGEN_E2E_FUZZ_SEED", "20240601")))
    report = re.compile(r"(?:^|\n) ERROR (\d+), (.*) \n {18} Please double check your settings "
                        r"and rerun\.\.\.\n\Z", re.S)
    with TempDir() as work:
        cfg_head = b"; fuzzed\r\nWORKDIR .\r\nCATDIR CATS.LST\r\nFMSDIR FMS.LST\r\n"
        cfg_tail = b"\r\nOUTPUTFILE BULLETIN.TXT\r\n"  # never mutated: no writes elsewhere
        # Every board is written first and waited for once, as listgen waits
        # for an input changed within the last second.
        boards = []
        for iteration in range(runs):
            target = iteration % 3
            cfg, cats, fms = cfg_head, cats_bytes(), fms_bytes()
            n = rng.randrange(1, 9)
            if target == 0:
                cfg = mutate(rng, cfg, n)
            elif target == 1:
                cats = mutate(rng, cats, n)
            else:
                fms = mutate(rng, fms, n)
            board = os.path.join(work, f"run{iteration}")
            os.mkdir(board)
            write_run_board(board, cfg=cfg + cfg_tail, cats=cats, fms=fms)
            boards.append((iteration, target, cfg, cats, fms, board))
        wait_until_quiet()
        for iteration, target, cfg, cats, fms, board in boards:
            result = run_pipe(listgen, ["LISTGEN.CFG"], board)
            what = (f"fuzz run {iteration} (mutated {['configuration', 'category list', 'listing'][target]})")
            inputs = f"\n    inputs: cfg={cfg + cfg_tail!r}\n    cats={cats!r}\n    fms={fms!r}"
            if result.timed_out or result.rc is None or result.rc < 0 or result.rc >= 128:
                ck.expect(False, f"{what}: crash or hang: {result.describe()}{inputs}")
                continue
            text = check_transcript_safety(ck, result.out, what)
            if result.rc == 0:
                check_stderr_warnings(ck, result.err, what + inputs)
            elif result.rc != 53:  # 53 is the entry check's or the report's
                check_stderr_failure(ck, result.err, what + inputs, result.rc)
            else:
                failures = [line for line in stderr_lines(ck, result.err, what + inputs)
                            if not line.startswith("listgen: warning: ")]
                ck.equal(len(failures), 1, f"{what}: failure lines on stderr{inputs}")
            if result.rc == 0:
                ck.expect(text.endswith("\nBye...\n"), f"{what}: status 0 without Bye...{inputs}")
                continue
            m = report.search(text)
            if result.rc == 53 and not m:
                ck.expect(re.fullmatch(r" Checking for valid Entries\.\.? No .* Found! \n", text, re.S),
                          f"{what}: status 53 without error report or not-found line:\n{text!r}{inputs}")
            elif not m:
                ck.expect(False, f"{what}: status {result.rc} without error report:\n{text!r}{inputs}")
            else:
                number, message = int(m.group(1)), m.group(2)
                ck.equal(number, result.rc, f"{what}: reported number against the exit status")
                expected = MESSAGES.get(number)
                ck.expect(message == expected if expected else re.fullmatch(r" AT PGM-CTR \d+", message),
                          f"{what}: message {message!r} for error {number}")
            expect_old_bulletin(ck, board, what)
            if iteration % 10 == 0:
                vt = run_pty(listgen, ["LISTGEN.CFG"], board, clean_env(TERM="xterm"))
                ck.equal(vt.rc, result.rc, f"{what}: exit status on a pty")
                check_terminal_safety(ck, vt.out, 1, f"{what} on a pty")


# --------------------------------------------------------------------------
# Links, case, permissions


def case_config_symlink(listgen, ck):
    with TempDir() as work:
        write_board(work, cfg_name="REAL.CFG")
        os.symlink("REAL.CFG", os.path.join(work, "LINK.CFG"))
        expect_success(ck, run_pipe(listgen, ["LINK.CFG"], work), work,
                       "configuration through a link", cfg_name="LINK.CFG")
        os.mkdir(os.path.join(work, "cfgdir"))
        write(os.path.join(work, "cfgdir", "LISTGEN.CFG"), cfg_bytes())
        os.symlink(os.path.join(work, "cfgdir"), os.path.join(work, "LINKDIR"))
        os.unlink(os.path.join(work, "BULLETIN.TXT"))
        expect_success(ck, run_pipe(listgen, ["LINKDIR/LISTGEN.CFG"], work), work,
                       "configuration through a linked directory", cfg_name="LINKDIR/LISTGEN.CFG")
        os.symlink("NOWHERE.CFG", os.path.join(work, "DANGLING.CFG"))
        expect_error(ck, run_pipe(listgen, ["DANGLING.CFG"], work), 53, "dangling configuration link")


def write_mixed_case_board(work, directory, cfg):
    """A board in `work`/`directory` whose files are named in lower and mixed
    case, with an old bulletin, and the configuration `cfg` as listgen.cfg."""
    board = os.path.join(work, directory)
    os.mkdir(board)
    write(os.path.join(board, "cats.lst"), cats_bytes())
    write(os.path.join(board, "Fms.Lst"), fms_bytes())
    write(os.path.join(board, "bulletin.txt"), OLD_BULLETIN)
    write(os.path.join(work, "listgen.cfg"), cfg)
    return board


def expect_mixed_case_board_read(ck, result, board, what, cfg_name):
    """The run on write_mixed_case_board's board found every file and
    replaced the bulletin under its own name."""
    expect_success_named(ck, result, what, cfg_name=cfg_name, catdir="BOARD\\CATS.LST",
                         fmsdir="BOARD/FMS.LST", output="BOARD\\BULLETIN.TXT")
    check_bulletin(ck, os.path.join(board, "bulletin.txt"))
    ck.equal(sorted(os.listdir(board)), ["Fms.Lst", "bulletin.txt", "cats.lst"],
             f"{what}: the board's names after the run (the bulletin replaced in place)")


def case_case_insensitive(listgen, ck):
    with TempDir() as work:
        board = write_mixed_case_board(
            work, "board",
            b"catdir board\\cats.lst\r\nFmsDir Board/fms.LST\r\noutputfile board\\Bulletin.Txt\r\n")
        expect_mixed_case_board_read(ck, run_pipe(listgen, ["listgen.cfg"], work), board,
                                     "lower-case names", "listgen.cfg")
        # No bulletin yet: it is created under the upper-cased name.
        os.unlink(os.path.join(board, "bulletin.txt"))
        result = run_pipe(listgen, ["LISTGEN.CFG"], work)
        ck.equal(result.rc, 0, "new bulletin in a lower-case directory: exit status")
        check_bulletin(ck, os.path.join(board, "BULLETIN.TXT"))
        # An exact match wins; otherwise the first match in name order.
        two = cats_bytes(CATEGORIES[:2])
        one = cats_bytes(CATEGORIES[:1])
        write(os.path.join(work, "Multi.lst"), one)
        write(os.path.join(work, "multi.LST"), two)
        write(os.path.join(work, "M.CFG"), cfg_bytes(catdir="multi.lst", fmsdir="board/fms.lst"))
        result = run_pipe(listgen, ["M.CFG"], work)
        ck.expect(result.rc == 0 and b"process .................: 1\n" in result.out,
                  f"two case variants: the first in name order (Multi.lst, 1 record) should be "
                  f"read:\n{result.describe()}")
        write(os.path.join(work, "MULTI.LST"), cats_bytes())
        result = run_pipe(listgen, ["M.CFG"], work)
        ck.expect(result.rc == 0 and b"process .................: 4\n" in result.out,
                  f"three case variants: the exact match MULTI.LST (4 records) should be "
                  f"read:\n{result.describe()}")


def expect_success_named(ck, result, what, **names):
    if not check_exit(ck, result, 0, what):
        return
    check_transcript(ck, result.out, expected_transcript_lines(**names), what)
    ck.equal(result.err, b"", f"{what}: stderr")


def case_high_byte_names(listgen, ck):
    with TempDir() as work:
        w = os.fsencode(work)
        write(os.path.join(w, b"k\x84ts.lst"), cats_bytes())     # kÄts with a lower-case ä
        write(os.path.join(w, b"f\x94ms.lst"), fms_bytes())      # fÖms with a lower-case ö
        write(os.path.join(w, b"b\x81ll.txt"), OLD_BULLETIN)     # bÜll with a lower-case ü
        write(os.path.join(w, b"HIGH.CFG"),
              b"CATDIR k\x84ts.lst\r\nFMSDIR F\x99MS.LST\r\nOUTPUTFILE b\x81ll.txt\r\n")
        result = run_pipe(listgen, ["HIGH.CFG"], work)
        expect_success_named(ck, result, "names with CP437 letters", cfg_name="HIGH.CFG",
                             catdir=glyphs(b"K\x8eTS.LST"), fmsdir=glyphs(b"F\x99MS.LST"),
                             output=glyphs(b"B\x9aLL.TXT"))
        check_bulletin(ck, os.path.join(w, b"b\x81ll.txt"))
        ck.expect(not os.path.exists(os.path.join(w, b"B\x9aLL.TXT")),
                  "a second bulletin was created beside the matching one")


def case_bulletin_fails_midway(listgen, ck):
    """Failures after the bulletin was opened and its header written:
    the old bulletin stays as it was and no temporary file remains."""
    with TempDir() as work:
        for what, categories, files, number in (
                ("a four-character directory number", [("1234", "GAM", "Games")], FILES, 15),
                ("a description of 52 characters", [("1", "GAM", "D" * 52)], FILES, 5),
                ("a second row failing", [("1", "GAM", "Games"), ("1000", "UTL", "Tools")],
                 FILES, 15)):
            write_board(work, old_bulletin=OLD_BULLETIN)
            os.chmod(os.path.join(work, "BULLETIN.TXT"), 0o640)
            write(os.path.join(work, "CATS.LST"), cats_bytes(categories))
            write(os.path.join(work, "FMS.LST"), fms_bytes(files))
            expect_error(ck, run_pipe(listgen, ["LISTGEN.CFG"], work), number, what)
            expect_old_bulletin(ck, work, what)
            ck.equal(oct(stat.S_IMODE(os.stat(os.path.join(work, "BULLETIN.TXT")).st_mode)),
                     oct(0o640), f"{what}: permission bits of the old bulletin")
        # The location of a failure outside the table is the same on every run.
        locations = []
        for _ in range(2):
            result = run_pipe(listgen, ["LISTGEN.CFG"], work)
            m = re.search(rb" ERROR 15,  AT PGM-CTR (\d+) \n", result.out)
            locations.append(int(m.group(1)) if m else None)
        ck.expect(locations[0] is not None and locations[0] == locations[1] and
                  0 <= locations[0] < 2 ** 32,
                  f"error 15: the location should be one 32-bit number on every run: {locations}")
        # Without an old bulletin, none is left behind.
        os.unlink(os.path.join(work, "BULLETIN.TXT"))
        expect_error(ck, run_pipe(listgen, ["LISTGEN.CFG"], work), 15, "no old bulletin")
        ck.expect(not os.path.exists(os.path.join(work, "BULLETIN.TXT")),
                  "a failed run without an old bulletin left a bulletin")
        ck.equal(leftover_temporaries(work), [], "temporary files left")


def case_bulletin_symlink(listgen, ck):
    with TempDir() as work:
        real = os.path.join(work, "real")
        os.mkdir(real)
        for what, link_target, target in (
                ("relative link", "real/target.txt", os.path.join(real, "target.txt")),
                ("absolute link", os.path.join(real, "abs.txt"), os.path.join(real, "abs.txt")),
                ("dangling link", "real/new.txt", os.path.join(real, "new.txt"))):
            write_board(work)
            link = os.path.join(work, "BULLETIN.TXT")
            if os.path.lexists(link):
                os.unlink(link)
            os.symlink(link_target, link)
            if what != "dangling link":
                write(target, OLD_BULLETIN, mode=0o640)
            result = run_pipe(listgen, ["LISTGEN.CFG"], work)
            expect_success_named(ck, result, f"bulletin a {what}")
            ck.expect(os.path.islink(link) and os.readlink(link) == link_target,
                      f"bulletin a {what}: the link was replaced or changed")
            check_bulletin(ck, target)
            if what != "dangling link" and os.path.exists(target):
                ck.equal(oct(stat.S_IMODE(os.stat(target).st_mode)), oct(0o640),
                         f"bulletin a {what}: permission bits of the target")
            ck.equal(leftover_temporaries(work, real), [], f"bulletin a {what}: temporary files")
        # A failing run leaves the target untouched.
        write_board(work, fmsdir="NONE.LST")
        write(os.path.join(real, "target.txt"), OLD_BULLETIN)
        os.unlink(os.path.join(work, "BULLETIN.TXT"))
        os.symlink("real/target.txt", os.path.join(work, "BULLETIN.TXT"))
        result = run_pipe(listgen, ["LISTGEN.CFG"], work)
        ck.equal(result.rc, 53, "failing run with a linked bulletin: exit status")
        expect_old_bulletin(ck, real, "failing run with a linked bulletin", name="target.txt")


def case_bulletin_permissions(listgen, ck):
    with TempDir() as work:
        for mode in (0o640, 0o600, 0o444, 0o751):
            write_board(work, old_bulletin=OLD_BULLETIN)
            bulletin = os.path.join(work, "BULLETIN.TXT")
            os.chmod(bulletin, mode)
            result = run_pipe(listgen, ["LISTGEN.CFG"], work, umask=0o022)
            expect_success_named(ck, result, f"existing bulletin with mode {oct(mode)}")
            check_bulletin(ck, bulletin)
            ck.equal(oct(stat.S_IMODE(os.stat(bulletin).st_mode)), oct(mode),
                     "permission bits of the replaced bulletin")
        for umask, mode in ((0o022, 0o644), (0o027, 0o640), (0o000, 0o666)):
            write_board(work)
            bulletin = os.path.join(work, "BULLETIN.TXT")
            if os.path.exists(bulletin):
                os.unlink(bulletin)
            result = run_pipe(listgen, ["LISTGEN.CFG"], work, umask=umask)
            expect_success_named(ck, result, f"new bulletin with umask {oct(umask)}")
            if os.path.exists(bulletin):
                ck.equal(oct(stat.S_IMODE(os.stat(bulletin).st_mode)), oct(mode),
                         f"permission bits of a new bulletin under umask {oct(umask)}")
        ck.equal(leftover_temporaries(work), [], "temporary files left")


def case_few_descriptors(listgen, ck):
    """With room for the standard streams, the configuration file and the current
    directory, which the run holds open, and for the hold the walk keeps on a file while
    it opens it, the directory search cannot list the category list's own directory: the
    host's reason ends the run, not the entry check's not-found line."""
    if re.search(rb"lib[at]san", subprocess.run(["ldd", listgen], capture_output=True).stdout):
        raise SkipCase("built with a sanitizer, whose reports need descriptors of their own")

    def few_descriptors():
        resource.setrlimit(resource.RLIMIT_NOFILE, (6, 6))
    with TempDir() as work:
        args = board_with_old_bulletin(work, catdir="CATS\\CATS.LST")
        os.mkdir(os.path.join(work, "CATS"))
        os.rename(os.path.join(work, "CATS.LST"), os.path.join(work, "CATS", "CATS.LST"))
        result = run_pipe(listgen, args, work, prepare=few_descriptors)
        expect_error(ck, result, 67, "ulimit -n 5")
        ck.equal(stderr_lines(ck, result.err, "ulimit -n 5"),
                 ["listgen: CATDIR CATS\\CATS.LST: too many open files: error 67 "
                  "(TOO MANY FILES OPEN)"],
                 "ulimit -n 5: stderr")
        expect_old_bulletin(ck, work, "ulimit -n 5")


if __name__ == "__main__":
    sys.exit(main({
        "config-is-directory": case_config_is_directory,
        "input-is-directory": case_input_is_directory,
        "output-is-directory": case_output_is_directory,
        "output-missing-directory": case_output_missing_directory,
        "catdir-wildcard": case_catdir_wildcard,
        "config-name-wildcard": case_config_name_wildcard,
        "long-component": case_long_component,
        "listing-fifo": case_listing_fifo,
        "listing-dev-null": case_listing_dev_null,
        "config-special": case_config_special,
        "bulletin-dev-full": case_bulletin_dev_full,
        "odd-config": case_odd_config,
        "odd-catlist": case_odd_catlist,
        "odd-listing": case_odd_listing,
        "huge-lines": case_huge_lines,
        "fuzz": case_fuzz,
        "config-symlink": case_config_symlink,
        "case-insensitive": case_case_insensitive,
        "high-byte-names": case_high_byte_names,
        "bulletin-fails-midway": case_bulletin_fails_midway,
        "bulletin-symlink": case_bulletin_symlink,
        "bulletin-permissions": case_bulletin_permissions,
        "few-descriptors": case_few_descriptors,
    }))
