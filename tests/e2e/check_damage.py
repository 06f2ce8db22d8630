#!/usr/bin/env python3
"""Damages a generated model file of the program's layout in every way a line can be
lost or doubled in its results, and cuts it short at many points, then checks that
Ternwick either prints the very table of the sound file or fails with status 1 and a
message: never another table with status 0.

    check_damage.py path/to/Ternwick source_dir
"""
import os
import subprocess
import sys
import tempfile

ternwick, source = sys.argv[1:3]
generator = os.path.join(source, "bench", "generate_mp.py")
failures = []


def run(path):
    done = subprocess.run([ternwick, path, "2000", ","], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
    return done.returncode, done.stdout, done.stderr


with tempfile.TemporaryDirectory() as work:
    sound = subprocess.run([sys.executable, generator, "--layout", "--patches", "4", "--years",
                            "5", "--names", "mixed", "--crlf", "--seed", "12"],
                           stdout=subprocess.PIPE, check=True).stdout
    path = os.path.join(work, "model.mp")
    with open(path, "wb") as f:
        f.write(sound)
    status, want, err = run(path)
    assert status == 0 and not err, err

    lines = sound.split(b"\r\n")[:-1]
    results = next(i for i, l in enumerate(lines) if l.startswith(b"Simulation results"))
    damaged = []
    for i in range(results - 1, len(lines)):
        damaged.append(("line %d lost" % (i + 1), lines[:i] + lines[i + 1:]))
        damaged.append(("line %d doubled" % (i + 1), lines[:i + 1] + lines[i:]))
    cases = [(label, b"".join(l + b"\r\n" for l in kept)) for label, kept in damaged]
    for cut in range(0, len(sound) - 2, 7):
        cases.append(("cut after byte %d" % cut, sound[:cut]))

    for label, text in cases:
        with open(path, "wb") as f:
            f.write(text)
        status, out, err = run(path)
        if status == 0 and out != want:
            failures.append(label)
            print("FAIL: %s: another table with status 0:\n%s" % (label, out.decode()))
        elif status == 1 and (out or not err):
            failures.append(label)
            print("FAIL: %s: status 1 with output %r, message %r" % (label, out, err))
        elif status not in (0, 1):
            failures.append(label)
            print("FAIL: %s: status %d" % (label, status))
    print("%d damaged files checked" % len(cases))

if failures:
    print("%d failure(s)" % len(failures))
    sys.exit(1)
print("no damaged file gave a wrong table")
