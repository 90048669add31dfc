#!/usr/bin/env python3
"""Terminal safety: no byte of an input file, setting or argument reaches the
terminal as a control character or escape sequence.

Every byte 0x00-0xFF is fed in where the file format allows it (0x1A ends the
data of every input file and CR ends a configuration line, so those two are
left out there; the command-line case carries both). Each case runs three
times:
  - on a pty with TERM=xterm: the bytes written hold no control byte other than
    ESC starting a CSI sequence (ESC [ params letter), CR, LF and at most one BEL
    (none on a successful run), the text between is valid UTF-8 without C1
    controls, and the input bytes appear as their CP437 glyphs;
  - the same with every control and high byte of the input replaced by "X": the
    structure of the output (every sequence, every control byte, the number of
    characters between them) must be identical, so no sequence came from input;
  - on a pipe (the transcript): no control byte at all but LF, valid UTF-8.

Cases:
  catdir-echo       a CATDIR value of all bytes, echoed on the "No ... Found!" line
  outputfile-echo   an OUTPUTFILE value of all bytes, shown on the settings report
                    (the run then ends with error 64: one BEL)
  outputfile-written  an OUTPUTFILE of control and high bytes that can be created:
                    shown on the report, the bulletin written under that name, no BEL
  descriptions      category descriptions and directory numbers holding every byte,
                    echoed on the bulletin rows
  argument-echo     a configuration file name with ESC, BEL, CR, LF, 0x1A, 0x9B...,
                    shown on the settings report
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import (TempDir, cats_bytes, cfg_bytes, check_bulletin, check_exit,  # noqa: E402
                     check_terminal_safety, check_transcript_safety, clean_env, dot_fill,
                     fms_bytes, glyph_pattern, listing_line, main, pad, run_pipe,
                     run_pty, split_vt, upper_case, write, check_stderr_failure,
                     check_stderr_warnings)

ALL_BYTES = bytes(range(256))


def neutral(data):
    """The same text with every control and high byte replaced by X."""
    return bytes(b if 0x20 <= b < 0x7F else 0x58 for b in data)


def skeleton(data):
    """The structure of terminal output: every sequence and control byte, and
    the number of characters of each text between them."""
    out = []
    for kind, piece in split_vt(data):
        out.append((kind, len(piece.decode("utf-8", "replace"))) if kind == "text" else (kind, piece))
    return out


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return f"piece {i}: {x!r} against {y!r}"
    return f"lengths {len(a)} and {len(b)}"


def check_error_stream(ck, err, expected_rc, what):
    """No input byte reaches stderr as a control either; a failed run names
    its failure there (the entry check's line, for 53, has no number)."""
    if expected_rc == 0:
        check_stderr_warnings(ck, err, what)
    else:
        check_stderr_failure(ck, err, what, None if expected_rc == 53 else expected_rc)


def run_three_ways(ck, listgen, work, args, neutral_args, expected_rc, max_bel, shown):
    """Runs the VT, neutral VT and transcript runs; `shown` are CP437 texts that
    must appear as glyphs. Returns nothing; records failures in ck."""
    env = clean_env(TERM="xterm")
    vt = run_pty(listgen, args, work, env)
    check_exit(ck, vt, expected_rc, "run on a pty")
    text = check_terminal_safety(ck, vt.out, max_bel, "pty output")
    ck.expect(vt.out.count(b"\x1b[") > 5, "pty output: no VT sequences at all")
    for piece in shown:
        ck.expect(re.search(glyph_pattern(piece), text, re.S),
                  f"pty output: the glyphs of {piece!r} were not shown; characters written:\n"
                  f"{text[:600]!r}")
    if expected_rc not in (0, 53):
        ck.equal(vt.out.count(b"\x07"), 1, "BEL bytes in a run ended by the error report")
    check_error_stream(ck, vt.err, expected_rc, "stderr of the pty run")

    plain_vt = run_pty(listgen, neutral_args, work, env)
    check_exit(ck, plain_vt, expected_rc, "neutral run on a pty")
    a, b = skeleton(vt.out), skeleton(plain_vt.out)
    ck.expect(a == b, "the output's sequences and control bytes depend on the input's control "
                      "bytes (input reached the terminal as control): " + first_difference(a, b))

    log = run_pipe(listgen, args, work)
    check_exit(ck, log, expected_rc, "run on a pipe")
    transcript = check_transcript_safety(ck, log.out, "transcript")
    joined = transcript.replace("\n", "")
    for piece in shown:
        ck.expect(re.search(glyph_pattern(piece), joined, re.S),
                  f"transcript: the glyphs of {piece!r} were not written:\n{transcript[:600]!r}")
    check_error_stream(ck, log.err, expected_rc, "stderr of the pipe run")


def config_value():
    """All bytes but CR and 0x1A, framed so that no space is trimmed."""
    return b"B" + bytes(b for b in ALL_BYTES if b not in (0x0D, 0x1A)) + b"E"


def base_board(work):
    write(os.path.join(work, "CATS.LST"), cats_bytes())
    write(os.path.join(work, "FMS.LST"), fms_bytes())


def config_with(catdir=b"CATS.LST", fmsdir=b"FMS.LST", output=b"BULLETIN.TXT"):
    return (b"CATDIR " + catdir + b"\r\nFMSDIR " + fmsdir + b"\r\nOUTPUTFILE " + output + b"\r\n")


def case_catdir_echo(listgen, ck):
    with TempDir() as work:
        base_board(work)
        value = config_value()
        write(os.path.join(work, "ALL.CFG"), config_with(catdir=value))
        write(os.path.join(work, "NTR.CFG"), config_with(catdir=neutral(value)))
        run_three_ways(ck, listgen, work, ["ALL.CFG"], ["NTR.CFG"], 53, 0,
                       [b" No " + upper_case(value) + b" Found! "])


def case_outputfile_echo(listgen, ck):
    with TempDir() as work:
        base_board(work)
        value = config_value()
        write(os.path.join(work, "ALL.CFG"), config_with(output=value))
        write(os.path.join(work, "NTR.CFG"), config_with(output=neutral(value)))
        run_three_ways(ck, listgen, work, ["ALL.CFG"], ["NTR.CFG"], 64, 1,
                       [b"to......................: " + upper_case(value)])


def case_outputfile_written(listgen, ck):
    with TempDir() as work:
        base_board(work)
        value = (b"B" + bytes(b for b in range(1, 0x20) if b not in (0x0D, 0x1A)) +
                 bytes(range(0x7F, 0x100)) + b"E")
        write(os.path.join(work, "ODD.CFG"), config_with(output=value))
        write(os.path.join(work, "NTR.CFG"), config_with(output=neutral(value)))
        run_three_ways(ck, listgen, work, ["ODD.CFG"], ["NTR.CFG"], 0, 0,
                       [b"to......................: " + upper_case(value)])
        name = os.path.join(os.fsencode(work), upper_case(value))
        ck.expect(os.path.isfile(name), "the bulletin was not written under the upper-cased name")
        if os.path.isfile(name):
            check_bulletin(ck, name)


def description_records():
    """Records whose descriptions together hold every byte but 0x1A, with
    directory numbers that look like escape sequences."""
    quoted = bytes(b for b in ALL_BYTES if b not in (0x1A, 0x22))
    chunks = [quoted[i:i + 37] for i in range(0, len(quoted), 37)]
    dir_numbers = [b"\x1b[J", b"\x07\x07\x07", b"\x9b2J", b"\x1b]0", b"\x00\x01\x7f",
                   b"\x1b\x1b[", b"\x8d\x90\x9c", b"\x9d\x9e\x9f"]
    records = []
    for i, chunk in enumerate(chunks):
        records.append((dir_numbers[i % len(dir_numbers)], b"C%02d" % i, chunk, True))
    records.append((b"99", b"Q99", b'A "quote" inside', False))  # 0x22, unquoted
    return records


def write_descriptions_board(work, records, name):
    cats = b""
    for d, code, text, quoted in records:
        cats += d + b"," + code + b"," + (b'"' + text + b'"' if quoted else text) + b"\r\n"
    write(os.path.join(work, name + ".LST"), cats)
    write(os.path.join(work, name + ".CFG"),
          config_with(catdir=name.encode() + b".LST", output=name.encode() + b".TXT"))


def case_descriptions(listgen, ck):
    with TempDir() as work:
        records = description_records()
        listing = "".join(listing_line(f"F{i}.ZIP", 1000 + i, code.decode()) + "\r\n"
                          for i, (_d, code, _t, _q) in enumerate(records))
        write(os.path.join(work, "FMS.LST"), listing.encode())
        write_descriptions_board(work, records, "ALL")
        write_descriptions_board(work, [(neutral(d), c, neutral(t), q) for d, c, t, q in records],
                                 "NTR")
        rows = []
        for i, (d, _code, text, _q) in enumerate(records):
            size = f"{1000 + i:,}".encode()
            rows.append(pad(3 - len(d)).encode() + d + b" " + dot_fill(text.decode("latin-1")).encode("latin-1") +
                        b"     1 " + pad(12 - len(size)).encode() + size)
        run_three_ways(ck, listgen, work, ["ALL.CFG"], ["NTR.CFG"], 0, 0, rows)
        bulletin = open(os.path.join(work, "ALL.TXT"), "rb").read()
        for d, _code, text, _q in records:
            ck.expect(text + b"{C8" in bulletin, f"description {text!r} not in the bulletin as is")
            ck.expect(b"{CA " + pad(3 - len(d)).encode() + d + b"{CD)" in bulletin,
                      f"directory number {d!r} not in the bulletin as is")


def case_argument_echo(listgen, ck):
    with TempDir() as work:
        base_board(work)
        name = b"C\x1b[2J\x07\x1a\r\n\x01\x7f\x9b\xff\x1b]0;X\x07.CFG"
        write(os.path.join(os.fsencode(work), name), cfg_bytes())
        write(os.path.join(os.fsencode(work), neutral(name)), cfg_bytes())
        run_three_ways(ck, listgen, work, [name], [neutral(name)], 0, 0,
                       [b"used .........................: " + name + b" "])
        check_bulletin(ck, os.path.join(work, "BULLETIN.TXT"))


if __name__ == "__main__":
    sys.exit(main({
        "catdir-echo": case_catdir_echo,
        "outputfile-echo": case_outputfile_echo,
        "outputfile-written": case_outputfile_written,
        "descriptions": case_descriptions,
        "argument-echo": case_argument_echo,
    }))
