#!/usr/bin/env python3
"""The Python package against the tools and a plain Python reader, on the standard model
(2,000 patches x 1,000 years): read_mp()'s time beside a straightforward pure-Python
reader (a loop over the lines, split, float) and beside Ternwick writing its table to
/dev/null.

    bench/python_benchmark.py [runs]     (default 9; after `cmake --preset release`,
                                          with the package importable, e.g. from a venv)
"""

import os
import statistics
import subprocess
import sys
import time

import pandas as pd

import ternwick

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RUNS = int(sys.argv[1]) if len(sys.argv) > 1 else 9
DATA = os.path.join(ROOT, "build", "bench-data")
FILE = os.path.join(DATA, "standard.mp")
TERNWICK = os.path.join(ROOT, "build", "release", "Ternwick")


def naive_read(path, start_year=1):
    """How Python users read these files today: every line, split, float, appended."""
    names, xs, ys = [], [], []
    rows = {k: [] for k in ("patch", "index", "x", "y", "year", "population", "sd", "min",
                            "max")}
    patch = None
    year = start_year
    with open(path) as model:
        for line in model:
            line = line.rstrip("\n")
            if ".KCH" in line:
                fields = line.split(",")
                names.append(fields[0])
                xs.append(float(fields[1]))
                ys.append(float(fields[2]))
            elif line.startswith("Pop. ") and line[5:].isdigit():
                patch = int(line[5:])
                year = start_year
            elif line.startswith("Pop. ALL") or not line or not (line[0].isdigit() or line[0] == "-"):
                patch = None
            elif patch is not None:
                values = [float(v) for v in line.split()]
                rows["patch"].append(names[patch - 1])
                rows["index"].append(patch)
                rows["x"].append(xs[patch - 1])
                rows["y"].append(ys[patch - 1])
                rows["year"].append(year)
                rows["population"].append(values[0])
                rows["sd"].append(values[1])
                rows["min"].append(values[2])
                rows["max"].append(values[3])
                year += 1
    return pd.DataFrame(rows)


def timed(function, runs):
    """The median time of `runs` calls; the result is freed after the clock stops, as
    a reader's caller keeps what it read."""
    return statistics.median(times_of({"f": function}, runs)["f"])


def times_of(functions, runs):
    """The times of `runs` calls of each function, the functions taking turns, so that
    the machine's state changes alike for all."""
    times = {name: [] for name in functions}
    for _ in range(runs):
        for name, function in functions.items():
            start = time.perf_counter()
            result = function()
            times[name].append(time.perf_counter() - start)
            del result
    return times


def spread(times):
    """Median and spread of some times, for the side-by-side table."""
    return (f"{statistics.median(times):6.3f} s  (min {min(times):.3f}, "
            f"max {max(times):.3f})")


def main():
    os.makedirs(DATA, exist_ok=True)
    if not os.path.exists(FILE) or os.path.getsize(FILE) == 0:
        with open(FILE, "wb") as out:
            subprocess.run([sys.executable, os.path.join(ROOT, "bench", "generate_mp.py"),
                            "--patches", "2000", "--years", "1000", "--seed", "1"],
                           stdout=out, check=True)
    subprocess.run(["cmake", "--preset", "release"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "release"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    with open(os.devnull, "wb") as null:
        times = times_of({
            "tool": lambda: subprocess.run([TERNWICK, FILE, "1", ","], stdout=null, check=True),
            "default": lambda: ternwick.read_mp(FILE),
            "one": lambda: ternwick.read_mp(FILE, threads=1),
        }, RUNS)
    tool = statistics.median(times["tool"])
    ours = statistics.median(times["default"])
    one = statistics.median(times["one"])
    frame = ternwick.read_mp(FILE)
    naive = timed(lambda: naive_read(FILE), min(RUNS, 3))
    plain = naive_read(FILE)
    plain = plain.sort_values(["index", "year"], kind="stable").reset_index(drop=True)
    assert len(plain) == len(frame) and (plain["population"].to_numpy() ==
                                         frame["population"].to_numpy()).all()
    print(f"standard model, {os.path.getsize(FILE) / 1e6:.1f} MB, {len(frame)} rows; "
          f"{RUNS} runs each, taking turns (of {min(RUNS, 3)} for the plain reader)")
    print(f"Ternwick /dev/null:          {spread(times['tool'])}")
    print(f"read_mp(), default threads:  {spread(times['default'])}  "
          f"= {ours / tool:.2f}x the tool")
    print(f"read_mp(threads=1):          {spread(times['one'])}  = {one / tool:.2f}x the tool")
    print(f"plain Python reader:         {naive:6.3f} s  (read_mp is {naive / ours:.0f}x faster)")
    # One small file shaped like a real one: the default threads against one thread.
    small = os.path.join(DATA, "small-layout.mp")
    if not os.path.exists(small) or os.path.getsize(small) == 0:
        with open(small, "wb") as out:
            subprocess.run([sys.executable, os.path.join(ROOT, "bench", "generate_mp.py"),
                            "--layout", "--patches", "260", "--years", "100", "--seed", "3"],
                           stdout=out, check=True)
    default = timed(lambda: ternwick.read_mp(small), 9)
    one = timed(lambda: ternwick.read_mp(small, threads=1), 9)
    print(f"one small file ({os.path.getsize(small) / 1e6:.1f} MB), median of 9: default threads "
          f"{default:.4f} s, threads=1 {one:.4f} s")


if __name__ == "__main__":
    main()
