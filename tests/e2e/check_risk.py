#!/usr/bin/env python3
"""Generates run model files in the modelling program's layout, with quasi-extinction
thresholds of 0 and above 0 and crossing steps of 1 and 2, and checks that
TernwickRange's risk tables (--risk, --quasi-extinction, --patch-summary and the new
--about columns) give exactly the endpoints the generator computed from the numbers it
wrote, also for many files and across them, and that the picture gains its risk panels.

    check_risk.py path/to/TernwickRange source_dir
"""
import csv
import io
import json
import os
import subprocess
import sys
import tempfile

ternwick_range, source = sys.argv[1:3]
generator = os.path.join(source, "bench", "generate_mp.py")
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def table(*args):
    done = subprocess.run([ternwick_range] + [str(a) for a in args], capture_output=True)
    if done.returncode != 0:
        fail("%s: status %d, %s" % (args, done.returncode, done.stderr.decode()))
        return []
    return list(csv.DictReader(io.StringIO(done.stdout.decode("utf-8"))))


def number(text):
    return None if text == "NA" else float(text)


def same(label, got, want):
    if got != want:
        fail("%s: got %r, want %r" % (label, got, want))


CASES = [
    ("threshold 0, step 2", ["--threshold", "0.0", "--step", "2", "--years", "9"]),
    ("threshold above 0, step 1", ["--threshold", "900", "--explosion", "4000", "--step", "1",
                                   "--years", "7", "--actions", "2"]),
    ("threshold above 0, step 2", ["--threshold", "1500.5", "--step", "2", "--years", "12",
                                   "--replications", "40", "--names", "mixed"]),
    ("one replication", ["--threshold", "50", "--step", "3", "--replications", "1",
                         "--years", "8"]),
]

with tempfile.TemporaryDirectory() as work:
    files = []
    for index, (label, options) in enumerate(CASES):
        model = os.path.join(work, "case%d.mp" % index)
        truth_path = os.path.join(work, "case%d.json" % index)
        with open(model, "wb") as out:
            subprocess.run([sys.executable, generator, "--layout", "--patches", "9", "--seed",
                            str(20 + index), "--truth", truth_path] + options,
                           stdout=out, check=True)
        with open(truth_path, encoding="utf-8") as f:
            truth = json.load(f)
        files.append(model)
        want = truth["endpoints"]
        start = want["start_year"]

        rows = table("--risk", model, start)
        same(label + " --risk", [[number(r[c]) for c in ("threshold", "interval_extinction",
                                                          "terminal_extinction",
                                                          "interval_explosion")] for r in rows],
             want["risk"])
        rows = table("--quasi-extinction", model, start)
        same(label + " --quasi-extinction",
             [[int(r["year_from"]), int(r["year_to"])] +
              [number(r[c]) for c in ("quasi_extinction", "explosion",
                                      "quasi_extinction_cumulative", "explosion_cumulative")]
              for r in rows], want["quasi_extinction"])
        about = table("--about", model, start)[0]
        median = want["median_time_to_quasi_extinction"]
        same(label + " --about", [
            about["quasi_extinction_threshold"], about["explosion_threshold"],
            about["crossing_step"], number(about["quasi_extinction_risk"]),
            about["median_time_to_quasi_extinction"], number(about["initial_abundance"]),
            [number(about[c]) for c in ("terminal_q025", "terminal_median", "terminal_q975")]], [
            "%g" % float(truth["quasi_extinction_threshold"]),
            "%g" % float(truth["explosion_threshold"]), str(truth["crossing_step"]),
            want["quasi_extinction_risk"], "NA" if median is None else str(median),
            want["initial_abundance"], want["terminal_quantiles"]])
        rows = table("--patch-summary", model, start)
        same(label + " --patch-summary names", [r["patch"] for r in rows],
             [p["name"] for p in truth["patches"]])
        same(label + " --patch-summary", [
            [number(r[c]) for c in list(r)[4:12]] +
            [None if r[c] == "NA" else int(r[c]) for c in ("first_occupied_year",
                                                           "last_occupied_year")]
            for r in rows], want["patch_summary"])

        picture = os.path.join(work, "case%d.svg" % index)
        table("--svg", picture, model, start)
        with open(picture, encoding="utf-8") as f:
            svg = f.read()
        crossing = float(truth["quasi_extinction_threshold"]) > 0
        if 'id="risk-panel"' not in svg or ('id="quasi-extinction-panel"' in svg) != crossing:
            fail("%s: the picture's risk panels" % label)

    # Many files: the leading file column, and the risk curves at given thresholds
    # summarised across the files.
    rows = table("--risk", "--thresholds", "0,1000,2000", "--start-year", "1", *files)
    same("many files", [r["file"] for r in rows], [f for f in files for _ in range(3)])
    rows = table("--risk", "--thresholds", "0,1000,2000", "--across-files", "--start-year", "1",
                 *files)
    same("across files", [(r["threshold"], r["metric"], r["n"]) for r in rows][:3],
         [("0", "interval_extinction", str(len(files))),
          ("0", "terminal_extinction", str(len(files))),
          ("0", "interval_explosion", str(len(files)))])
    rows = table("--about", "--across-files", "--start-year", "1", *files)
    same("about across files", rows[0]["metric"], "replications")

sys.exit(1 if failures else 0)
