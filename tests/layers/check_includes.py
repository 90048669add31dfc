#!/usr/bin/env python3
"""Fails when a source file under src/ includes a header from a higher layer.

The layers, bottom to top; a file may include its own folder and the folders
of the layers below it. model and platform stand side by side: neither may
include the other. The three phase folders are stacked in the order the run
calls them, so a later phase may use an earlier one's readers, never the
reverse. Unit tests beside the sources follow the same rule and may also use
the test support.
"""
import pathlib
import re
import sys

LAYERS = [["foundation"], ["model", "platform"], ["config"], ["catalogue"], ["bulletin"], ["run"]]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def rank(folder):
    return next((i for i, layer in enumerate(LAYERS) if folder in layer), None)


def violations(src):
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cc"):
            continue
        folder = path.relative_to(src).parts[0]
        if rank(folder) is None:
            yield f"{path}: folder '{folder}' is not in a layer"
            continue
        for target in INCLUDE.findall(path.read_text(encoding="utf-8")):
            target_folder = target.split("/")[0]
            if "/" not in target or rank(target_folder) is None:
                if path.stem.endswith("_test"):
                    continue  # a test may use the shared test support
                yield f"{path}: includes \"{target}\", which is in no layer"
            elif rank(target_folder) > rank(folder):
                yield f"{path}: {folder} includes \"{target}\" from the higher layer {target_folder}"
            elif rank(target_folder) == rank(folder) and target_folder != folder:
                yield f"{path}: {folder} includes \"{target}\" from {target_folder}, beside it"


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    found = list(violations(src))
    for line in found:
        print(line)
    if not found:
        print("includes follow the layers: " + " < ".join(" and ".join(layer) for layer in LAYERS))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
