#!/usr/bin/env python3
"""Runs the examples of the README and of docs/: every R, Python and shell block, each in a
fresh copy of a
small study (the shipped examples, generated run and unrun model files in the layout of
the modelling program, a low and a high model), with the built tools on PATH and the
built packages on R_LIBS and PYTHONPATH. A block that cannot run here is marked in its
page by the comment line before it, `<!-- example: not run (REASON) -->`, and its
reason is printed. Blocks without a language (output shown, usage) are not code.

    readme_examples.py SOURCE BIN_DIR R_LIB PYTHON_LIB [PYTHON]

PYTHON runs the Python blocks (default: this interpreter); it must have pandas and
matplotlib.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

source, bin_dir, r_lib, python_lib = (os.path.abspath(a) for a in sys.argv[1:5])
python = sys.argv[5] if len(sys.argv) > 5 else sys.executable
generator = os.path.join(source, "bench", "generate_mp.py")
RUNNERS = {"r": ["Rscript", "-"], "python": [python, "-"], "sh": ["bash", "-e"]}


def blocks(text):
    """(line, language, code, reason to skip or None) of every fenced block."""
    lines = text.split("\n")
    found, i = [], 0
    while i < len(lines):
        m = re.match(r"^```(\w*)\s*$", lines[i])
        if not m:
            i += 1
            continue
        j = i + 1
        while not lines[j].startswith("```"):
            j += 1
        skip = re.match(r"^<!-- example: not run \((.*)\) -->$", lines[i - 1]) if i else None
        found.append((i + 1, m.group(1), "\n".join(lines[i + 1:j]) + "\n",
                      skip.group(1) if skip else None))
        i = j + 1
    return found


def generate(path, *options):
    with open(path, "wb") as out:
        subprocess.run([sys.executable, generator, "--layout", *options], stdout=out, check=True)


def study(folder):
    """The files the examples name: the examples, model.mp (with a patch North Marsh),
    study/, runs/ and scenarios/ (some run, one saved before it was run), low.mp and
    high.mp (the same model, its numbers apart)."""
    shutil.copytree(os.path.join(source, "examples"), os.path.join(folder, "examples"))
    # The README runs the tools as ./build/release/...: the built ones stand there.
    os.makedirs(os.path.join(folder, "build"))
    os.symlink(bin_dir, os.path.join(folder, "build", "release"))
    with open(os.path.join(source, "examples", "marsh-run.mp"), "rb") as f:
        marsh = f.read()
    first = marsh.split(b"\n")[44].split(b",")[0]
    with open(os.path.join(folder, "model.mp"), "wb") as f:
        f.write(marsh.replace(first + b",", b"North Marsh,", 1))
    for name in ("study", "runs", "scenarios"):
        os.makedirs(os.path.join(folder, name))
        for k in range(1, 4):
            generate(os.path.join(folder, name, "s%d.mp" % k), "--patches", "6", "--years", "25",
                     "--seed", str(k), "--threshold", "300", "--step", "2",
                     "--replications", "20")
        generate(os.path.join(folder, name, "unrun.mp"), "--patches", "6", "--years", "25",
                 "--no-results")
    generate(os.path.join(folder, "low.mp"), "--patches", "5", "--years", "10", "--seed", "4",
             "--no-results")
    with open(os.path.join(folder, "low.mp"), "rb") as f:
        low = f.read().split(b"\n")
    # high.mp: the same model with every patch's maximum growth rate (field 6) raised,
    # where it is given (the generator leaves it empty in some patches, as real files do).
    for n in range(44, 49):
        fields = low[n].split(b",")
        if fields[5]:
            fields[5] = b"%.2f" % (float(fields[5]) + 0.5)
        low[n] = b",".join(fields)
    with open(os.path.join(folder, "high.mp"), "wb") as f:
        f.write(b"\n".join(low))


def main():
    pages = ["README.md"] + sorted(os.path.join("docs", name)
                                   for name in os.listdir(os.path.join(source, "docs"))
                                   if name.endswith(".md"))
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"],
               R_LIBS=r_lib, PYTHONPATH=python_lib, MPLBACKEND="Agg")
    failures = run = 0
    examples = []
    for page in pages:
        text = open(os.path.join(source, page), encoding="utf-8").read()
        examples += [(page,) + block for block in blocks(text)]
    for page, line, language, code, skip in examples:
        if language not in RUNNERS:
            continue
        label = "%s line %d (%s)" % (page, line, language)
        if skip:
            print("%s: not run: %s" % (label, skip))
            continue
        with tempfile.TemporaryDirectory() as folder:
            study(folder)
            done = subprocess.run(RUNNERS[language], input=code.encode(), cwd=folder, env=env,
                                  capture_output=True, timeout=600)
        run += 1
        if done.returncode != 0:
            failures += 1
            print("FAIL: %s: status %d\n%s%s" % (label, done.returncode, done.stdout.decode(
                errors="replace")[-1500:], done.stderr.decode(errors="replace")[-2500:]))
        else:
            print("%s: ran" % label)
    print("%d examples ran, %d failed" % (run, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
