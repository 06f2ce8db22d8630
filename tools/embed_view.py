#!/usr/bin/env python3
"""Embeds the interactive view's script, pictures/view.js, in the library as the C++
header pictures/TRangeViewScript.h, which the library and the R and Python packages
compile (they build without CMake, so the header is kept in the tree). The test
command checks that the header follows the script, and that the script parses
(`node --check`, where Node is installed):

    tools/embed_view.py            # check; status 1 and a diff if the header differs
    tools/embed_view.py --write    # rewrite pictures/TRangeViewScript.h

Edit the script in view.js, where a JavaScript linter can read it, then --write.
"""

import argparse
import difflib
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCRIPT = os.path.join(ROOT, "pictures", "view.js")
HEADER = os.path.join(ROOT, "pictures", "TRangeViewScript.h")
DELIMITER = "JS"


def made(script):
    if ")" + DELIMITER + '"' in script:
        raise SystemExit("view.js holds )%s\", which would end the embedded text" % DELIMITER)
    return ("#pragma once\n\n"
            "// Made by tools/embed_view.py from pictures/view.js: do not edit by hand.\n\n"
            "namespace ternwick {\n\n"
            "// The interactive view's script, which reads the view's data and draws.\n"
            "// clang-format off\n"
            'constexpr char kViewScript[] = R"' + DELIMITER + "(" + script + ")" + DELIMITER +
            '";\n'
            "// clang-format on\n\n"
            "}  // namespace ternwick\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--write", action="store_true")
    args = parser.parse_args()
    # The script parses as JavaScript (Node's syntax check, where Node is installed).
    node = shutil.which("node") or shutil.which("nodejs")
    if node and subprocess.run([node, "--check", SCRIPT]).returncode != 0:
        print("pictures/view.js is not valid JavaScript (above)")
        return 1
    with open(SCRIPT, encoding="utf-8", newline="") as f:
        want = made(f.read())
    got = ""
    if os.path.exists(HEADER):
        with open(HEADER, encoding="utf-8", newline="") as f:
            got = f.read()
    if got == want:
        return 0
    if args.write:
        with open(HEADER, "w", encoding="utf-8", newline="") as f:
            f.write(want)
        return 0
    sys.stdout.write("".join(difflib.unified_diff(
        got.splitlines(True), want.splitlines(True), "pictures/TRangeViewScript.h (as written)",
        "pictures/TRangeViewScript.h (as view.js makes it)")))
    print("run tools/embed_view.py --write")
    return 1


if __name__ == "__main__":
    sys.exit(main())
