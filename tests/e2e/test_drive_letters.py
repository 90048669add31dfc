#!/usr/bin/env python3
"""Drive letters mapped by LISTGEN_DRIVE_<letter>, and names ending in one dot,
on the built binary (transcript on a pipe).

Cases:
  dos-config-twin      a DOS configuration (C:\\RBBS\\... in capitals, named as
                       C:\\RBBS\\LISTGEN.CFG on the command line) against a lower-case
                       board directory mapped as drive C writes the same bulletin as
                       its twin with host paths; the screens show the values as typed
  letter-case          c:\\rbbs\\... and C:NAME (no backslash) resolve in the mapped
                       directory too
  unset-letter         without the variable a drive is one the host does not have:
                       the entry check does not find the file, opening one is error 68
  missing-mapping      a mapped directory that does not exist: error 76 for the
                       configuration and the bulletin, "No ... Found!" for an input
  trailing-dot         CATDIR CATS. and FMSDIR FMS. name the files cats and fms; a
                       host file really named "fms." is read first
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import (OLD_BULLETIN, TempDir, cats_bytes, cfg_bytes,  # noqa: E402
                     check_bulletin, clean_env, fms_bytes, leftover_temporaries, main, read,
                     run_pipe, write, write_board)
from test_host_faults import (expect_entry_failure, expect_error,  # noqa: E402
                              expect_success_named)

DOS_CATDIR = "C:\\RBBS\\CATS.LST"
DOS_FMSDIR = "C:\\RBBS\\FMS.LST"
DOS_OUTPUT = "C:\\RBBS\\BULLETIN.TXT"


def write_lower_case_board(board):
    """A board as an emulator's folder holds it, in the new directory `board`:
    lower-case names, and a configuration that names them on drive C."""
    os.makedirs(board)
    write(os.path.join(board, "cats.lst"), cats_bytes())
    write(os.path.join(board, "fms.lst"), fms_bytes())
    write(os.path.join(board, "listgen.cfg"), cfg_bytes(DOS_CATDIR, DOS_FMSDIR, DOS_OUTPUT))


def lower_case_board(root):
    """The emulator's board in `root`/srv/rbbs."""
    board = os.path.join(root, "srv", "rbbs")
    write_lower_case_board(board)
    return board


def bulletin_without_date(data):
    """The bulletin but its second line, which holds the day of the run."""
    lines = data.split(b"\r\n")
    return lines[:1] + lines[2:]


def case_dos_config_twin(listgen, ck):
    with TempDir() as work:
        board = lower_case_board(work)
        env = clean_env(LISTGEN_DRIVE_C=os.path.join(work, "srv"))
        result = run_pipe(listgen, ["C:\\RBBS\\LISTGEN.CFG"], work, env=env)
        expect_success_named(ck, result, "DOS configuration", cfg_name="C:\\RBBS\\LISTGEN.CFG",
                             catdir=DOS_CATDIR, fmsdir=DOS_FMSDIR, output=DOS_OUTPUT)
        ck.equal(sorted(os.listdir(board)), ["BULLETIN.TXT", "cats.lst", "fms.lst", "listgen.cfg"],
                 "board directory after the DOS run")
        check_bulletin(ck, os.path.join(board, "BULLETIN.TXT"))
        twin = os.path.join(work, "twin")
        os.mkdir(twin)
        write(os.path.join(twin, "TWIN.CFG"),
              cfg_bytes(board + "/cats.lst", board + "/fms.lst", twin + "/BULLETIN.TXT"))
        result = run_pipe(listgen, ["TWIN.CFG"], twin)
        ck.equal(result.rc, 0, f"host-path twin: exit status\n{result.describe()}")
        ck.equal(bulletin_without_date(read(os.path.join(board, "BULLETIN.TXT"))),
                 bulletin_without_date(read(os.path.join(twin, "BULLETIN.TXT"))),
                 "bulletin of the DOS configuration and of its twin")


def case_letter_case(listgen, ck):
    with TempDir() as work:
        board = lower_case_board(work)
        write(os.path.join(board, "small.cfg"), cfg_bytes("c:\\rbbs\\cats.lst", "C:RBBS/FMS.LST",
                                                          "c:bulletin.txt"))
        env = clean_env(LISTGEN_DRIVE_C=os.path.join(work, "srv"))
        result = run_pipe(listgen, ["c:rbbs\\small.cfg"], work, env=env)
        expect_success_named(ck, result, "lower-case letter and C:NAME",
                             cfg_name="c:rbbs\\small.cfg", catdir="C:\\RBBS\\CATS.LST",
                             fmsdir="C:RBBS/FMS.LST", output="C:BULLETIN.TXT")
        check_bulletin(ck, os.path.join(work, "srv", "BULLETIN.TXT"))


def expect_drive_refused(listgen, ck, drive_c, number, what):
    """With LISTGEN_DRIVE_C set to `drive_c` (None: unset) and no board on drive C:
    error `number` for the configuration and the bulletin there, the entry check's
    "No ... Found!" for the category list, and the old bulletin kept."""
    with TempDir() as work:
        env = clean_env(LISTGEN_DRIVE_C=drive_c and os.path.join(work, drive_c))
        expect_error(ck, run_pipe(listgen, ["C:\\RBBS\\LISTGEN.CFG"], work, env=env), number,
                     f"configuration {what}")
        write(os.path.join(work, "LISTGEN.CFG"), cfg_bytes(DOS_CATDIR, DOS_FMSDIR, DOS_OUTPUT))
        expect_entry_failure(ck, run_pipe(listgen, [], work, env=env), 1, DOS_CATDIR,
                             f"category list {what}")
        write_board(work, output="C:BULLETIN.TXT", old_bulletin=OLD_BULLETIN)
        expect_error(ck, run_pipe(listgen, [], work, env=env), number, f"bulletin {what}")
        ck.equal(read(os.path.join(work, "BULLETIN.TXT")), OLD_BULLETIN,
                 f"the old bulletin, the new one {what}")


def case_unset_letter(listgen, ck):
    expect_drive_refused(listgen, ck, None, 68, "on an unmapped drive")


def case_missing_mapping(listgen, ck):
    expect_drive_refused(listgen, ck, "absent", 76, "in a mapped directory that does not exist")


def case_trailing_dot(listgen, ck):
    with TempDir() as work:
        write(os.path.join(work, "cats"), cats_bytes())
        write(os.path.join(work, "fms"), fms_bytes([]))
        write(os.path.join(work, "fms."), fms_bytes())
        write(os.path.join(work, "LISTGEN.CFG"), cfg_bytes("CATS.", "FMS.", "BULLETIN."))
        result = run_pipe(listgen, [], work)
        expect_success_named(ck, result, "names ending in one dot", catdir="CATS.",
                             fmsdir="FMS.", output="BULLETIN.")
        check_bulletin(ck, os.path.join(work, "BULLETIN"))
        ck.equal(leftover_temporaries(work), [], "temporary files left")
        ck.expect(not os.path.exists(os.path.join(work, "BULLETIN.")),
                  "the bulletin was written under the dotted name")


if __name__ == "__main__":
    sys.exit(main({
        "dos-config-twin": case_dos_config_twin,
        "letter-case": case_letter_case,
        "unset-letter": case_unset_letter,
        "missing-mapping": case_missing_mapping,
        "trailing-dot": case_trailing_dot,
    }))
