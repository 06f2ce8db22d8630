#!/usr/bin/env python3
"""Times whole studies and one large file, side by side in one run, medians of runs:

    bench/study_benchmark.py BUILD_DIR [--files 500] [--runs 5] [--work DIR]

BUILD_DIR holds release builds of Ternwick and TernwickRange. The study is --files model
files shaped like a real run (260 patches x 100 years in the program's layout, from 20
seeds of bench/generate_mp.py, each hard-linked to make up the count); the large files are
1,000 patches x 500 years (9.4 MB) and 2,000 x 1,000 (37 MB); the study is also written
as one NetCDF file (--netcdf). Every case runs --runs times, the cases interleaved, so that
a noisy machine slows all of them alike; the table gives medians, MB/s and peak memory.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "generate_mp.py")


def generate(path, *options):
    with open(path, "wb") as out:
        subprocess.run([sys.executable, GENERATOR, *options], stdout=out, check=True)


def timed(command):
    """Wall seconds and peak memory (KB) of one run, output thrown away."""
    start = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-f", "%M", *command], stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command), done.stderr))
    return seconds, int(done.stderr.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("--files", type=int, default=500)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--work")
    parser.add_argument("--only", help="run only the cases whose name holds this text")
    args = parser.parse_args()
    ternwick = os.path.join(args.build, "Ternwick")
    tool = os.path.join(args.build, "TernwickRange")
    work = args.work or tempfile.mkdtemp(prefix="ternwick-study-")
    study = os.path.join(work, "study")
    os.makedirs(study, exist_ok=True)
    seeds = []
    for seed in range(1, 21):
        path = os.path.join(work, "seed%d.mp" % seed)
        if not os.path.exists(path):
            generate(path, "--layout", "--patches", "260", "--years", "100", "--replications",
                     "10", "--threshold", "50", "--seed", str(seed))
        seeds.append(path)
    files = []
    for k in range(args.files):
        path = os.path.join(study, "run%05d.mp" % k)
        if not os.path.exists(path):
            os.link(seeds[k % len(seeds)], path)
        files.append(path)
    larges = []
    for name, patches, years in (("large.mp", "1000", "500"), ("larger.mp", "2000", "1000")):
        path = os.path.join(work, name)
        if not os.path.exists(path):
            generate(path, "--patches", patches, "--years", years, "--seed", "3")
        larges.append((path, os.path.getsize(path) / 1e6))
    study_mb = sum(os.path.getsize(f) for f in files) / 1e6

    cases = []
    for path, mb in larges:
        cases.append(("Ternwick, %.0f MB file" % mb, [ternwick, path, "1", ","], mb))
        cases.append(("TernwickRange, %.0f MB file" % mb, [tool, path, "1"], mb))
    cases += [
        ("study, --jobs 1", [tool, "--quiet", "--jobs", "1", "--start-year", "1", *files],
         study_mb),
        ("study, --jobs 2", [tool, "--quiet", "--jobs", "2", "--start-year", "1", *files],
         study_mb),
        ("study, --across-files --jobs 1",
         [tool, "--quiet", "--jobs", "1", "--across-files", "--start-year", "1", *files], study_mb),
        ("study, --across-files --jobs 2",
         [tool, "--quiet", "--jobs", "2", "--across-files", "--start-year", "1", *files], study_mb),
        ("study, --netcdf --jobs 1", [tool, "--quiet", "--jobs", "1", "--netcdf",
                                      os.path.join(work, "study.nc"), "--start-year", "1", *files],
         study_mb),
        ("study, --netcdf --jobs 2", [tool, "--quiet", "--jobs", "2", "--netcdf",
                                      os.path.join(work, "study.nc"), "--start-year", "1", *files],
         study_mb),
    ]
    if args.only:
        cases = [case for case in cases if args.only in case[0]]
    results = {name: [] for name, _, _ in cases}
    for _ in range(args.runs):
        for name, command, _ in cases:
            results[name].append(timed(command))
    print("%d files, %.0f MB; medians of %d runs" % (len(files), study_mb, args.runs))
    print("| case | median | MB/s | peak memory |")
    print("|---|---|---|---|")
    for name, _, mb in cases:
        seconds = statistics.median(t for t, _ in results[name])
        peak = max(m for _, m in results[name]) / 1024
        print("| %s | %.2f s | %.0f | %.0f MB |" % (name, seconds, mb / seconds, peak))
    if os.path.exists(os.path.join(work, "study.nc")):
        print("The NetCDF study: %.0f MB" % (os.path.getsize(os.path.join(work, "study.nc")) / 1e6))
    for _, mb in larges:
        if "TernwickRange, %.0f MB file" % mb not in results:
            continue
        ratios = [r / t for (r, _), (t, _) in zip(results["TernwickRange, %.0f MB file" % mb],
                                                  results["Ternwick, %.0f MB file" % mb])]
        print("TernwickRange / Ternwick on the %.0f MB file, run by run: median %.2f (%s)" % (
            mb, statistics.median(ratios), ", ".join("%.2f" % r for r in ratios)))


if __name__ == "__main__":
    main()
