#!/usr/bin/env python3
"""Writes every table of both tools and both packages, on the examples and on generated
layout files, into one folder, so that two builds can be compared byte for byte (doubles
as their exact text) with `diff -r`. For a change that must not change any table:

    tools/table_snapshot.py OUT TERNWICK TERNWICKRANGE [--r-lib DIR] [--python-path DIR]

--r-lib is a library holding the installed R package, --python-path a folder from which
`import ternwick` finds the built Python package; either face is left out without it.
"""
import argparse
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GENERATOR = os.path.join(ROOT, "bench", "generate_mp.py")

SETTINGS = [[], ["--smooth", "median:3"], ["--smooth", "mean:2", "--axis", "X"],
            ["--smooth", "exp:0.3", "--proportion", "0.25"], ["--clean", "2"],
            ["--cell-size", "25", "--unit", "m"], ["--occupied-above", "5", "--y-up"]]

R_SCRIPT = r"""
args <- commandArgs(TRUE)
library(ternwick, lib.loc = args[[1]])
out <- args[[2]]
files <- args[-(1:2)]
exact <- function(frame) {
  for (n in names(frame)) {
    x <- frame[[n]]
    frame[[n]] <- if (is.double(x)) sprintf("%a", x) else as.character(x)
  }
  frame
}
save <- function(frame, name) {
  write.csv(exact(frame), file.path(out, paste0("r-", name, ".csv")), row.names = FALSE)
}
for (f in files) {
  b <- basename(f)
  save(read_mp(f, 2000), paste0(b, "-long"))
  save(read_mp(f, 2000, order = "name"), paste0(b, "-long-name"))
  save(mp_totals(f, 2000), paste0(b, "-totals"))
  save(mp_about(f), paste0(b, "-about"))
  save(mp_patches(f), paste0(b, "-patches"))
  save(range_metrics(f, 2000), paste0(b, "-metrics"))
  save(range_metrics(f, 2000, smooth = "median:3", axis = "X", proportion = 0.2,
                     cell_size = 25, unit = "m", y_up = TRUE), paste0(b, "-metrics-set"))
}
save(range_metrics(files, 2000), "many-metrics")
save(read_mp(files, 2000), "many-long")
"""

PY_SCRIPT = r"""
import math, os, sys
import ternwick
out, files = sys.argv[1], sys.argv[2:]
def save(frame, name):
    def cell(v):
        return v.hex() if isinstance(v, float) else repr(v)
    with open(os.path.join(out, "py-" + name + ".txt"), "w") as f:
        f.write(",".join(map(str, frame.columns)) + "\n")
        f.write(",".join(str(t) for t in frame.dtypes) + "\n")
        for row in frame.itertuples(index=False):
            f.write(",".join(cell(v) for v in row) + "\n")
for p in files:
    b = os.path.basename(p)
    save(ternwick.read_mp(p, 2000), b + "-long")
    save(ternwick.read_mp(p, 2000, order="name"), b + "-long-name")
    save(ternwick.mp_totals(p, 2000), b + "-totals")
    save(ternwick.mp_about(p), b + "-about")
    save(ternwick.mp_patches(p), b + "-patches")
    save(ternwick.range_metrics(p, 2000), b + "-metrics")
    save(ternwick.range_metrics(p, 2000, smooth="median:3", axis="X", proportion=0.2,
                                cell_size=25, unit="m", y_up=True), b + "-metrics-set")
save(ternwick.range_metrics(files, 2000), "many-metrics")
save(ternwick.read_mp(files, 2000), "many-long")
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("ternwick")
    parser.add_argument("ternwick_range")
    parser.add_argument("--r-lib")
    parser.add_argument("--python-path")
    args = parser.parse_args()
    out = os.path.abspath(args.out)
    inputs = os.path.join(out, "inputs")
    os.makedirs(inputs, exist_ok=True)
    files = [os.path.join(ROOT, "examples", name) for name in sorted(os.listdir(
        os.path.join(ROOT, "examples")))]
    for name, options in (("mixed.mp", ["--patches", "60", "--years", "40", "--names", "mixed"]),
                          ("crlf.mp", ["--patches", "25", "--years", "30", "--crlf",
                                       "--replications", "1"]),
                          ("large.mp", ["--patches", "300", "--years", "400"])):
        path = os.path.join(inputs, name)
        with open(path, "wb") as f:
            subprocess.run([sys.executable, GENERATOR, "--layout", *options, "--seed", "5"],
                           stdout=f, check=True)
        files.append(path)

    def tool(name, command):
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        with open(os.path.join(out, name), "wb") as f:
            f.write(done.stdout + b"\n-- status %d\n" % done.returncode + done.stderr)

    for path in files:
        b = os.path.basename(path)
        tool("ternwick-%s.txt" % b, [args.ternwick, path, "2000", ","])
        for n, settings in enumerate(SETTINGS):
            for form in ("csv", "tsv", "json"):
                tool("range-%s-%d.%s" % (b, n, form),
                     [args.ternwick_range, "--format", form, *settings, path, "2000"])
        for table in (["--patches"], ["--patches", "--order", "index"], ["--totals"],
                      ["--about"]):
            tool("range-%s%s.csv" % (b, "".join(table)), [args.ternwick_range, *table, path,
                                                           "2000"])
        svg = os.path.join(out, "picture-%s.svg" % b)
        html = os.path.join(out, "view-%s.html" % b)
        tool("range-%s-pictures.csv" % b, [args.ternwick_range, "--svg", svg, "--html", html,
                                            "--title", "T", path, "2000"])
    for extra in ([], ["--across-files"], ["--totals"], ["--totals", "--across-files"],
                  ["--about"], ["--patches"], ["--format", "json"]):
        tool("batch%s.csv" % "".join(extra), [args.ternwick_range, *extra, "--start-year",
                                               "2000", *files])
    if args.r_lib:
        subprocess.run(["Rscript", "-e", R_SCRIPT, args.r_lib, out, *files], check=True,
                       env=dict(os.environ, LC_ALL="C.UTF-8"))
    if args.python_path:
        env = dict(os.environ, PYTHONPATH=args.python_path)
        subprocess.run(["/usr/bin/python3", "-c", PY_SCRIPT, out, *files], check=True, env=env)
    # The tables name the files by path: the inputs' folder is taken out.
    for name in os.listdir(out):
        path = os.path.join(out, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                text = f.read()
            with open(path, "wb") as f:
                f.write(text.replace(out.encode(), b"OUT").replace(ROOT.encode(), b"ROOT"))


if __name__ == "__main__":
    main()
