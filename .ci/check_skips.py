#!/usr/bin/env python3
"""Lists the tests a ctest run skipped, from its JUnit file, and fails when one
of them is not allowed to skip in that run.

    check_skips.py RUN JUNIT_FILE ALLOWED_FILE [--strict]

ALLOWED_FILE holds lines "RUN TEST REASON" ('#' starts a comment). Without
--strict the skipped tests are only listed.
"""
import sys
import xml.etree.ElementTree as ElementTree


def allowed_skips(path, run):
    allowed = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            line_run, test, reason = line.split(None, 2)
            if line_run == run:
                allowed[test] = reason
    return allowed


def skipped_tests(junit_path):
    """Name and ctest's message for every test that did not run."""
    skipped = []
    for case in ElementTree.parse(junit_path).getroot().iter("testcase"):
        marker = case.find("skipped")
        if marker is not None or case.get("status") in ("notrun", "disabled"):
            message = marker.get("message", "") if marker is not None else case.get("status")
            skipped.append((case.get("name"), message))
    return skipped


def main(argv):
    if len(argv) not in (4, 5) or (len(argv) == 5 and argv[4] != "--strict"):
        print(__doc__, file=sys.stderr)
        return 2
    run, junit_path, allowed_path = argv[1:4]
    strict = len(argv) == 5
    allowed = allowed_skips(allowed_path, run)
    refused = 0
    for name, message in skipped_tests(junit_path):
        if name in allowed:
            print(f"{run}: skipped {name} (allowed: {allowed[name]})")
        else:
            refusal = ": not allowed under CI" if strict else ""
            print(f"{run}: skipped {name} ({message}){refusal}")
            refused += 1
    return 1 if strict and refused else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
