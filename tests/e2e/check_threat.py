#!/usr/bin/env python3
"""Generates run model files in the modelling program's layout with known trajectories of
the mean total and known "Time to cross" counts, in steps of 1 and 2 years, and checks
TernwickRange --threat and the about record's first threatened years against this
script's own reading of the red-list rules, for G = 0, 1.5 and auto, the mature share and
--years-per-step; and that a bad value or a unit other than years is refused.

    check_threat.py path/to/TernwickRange source_dir
"""
import csv
import io
import json
import math
import os
import subprocess
import sys
import tempfile

ternwick_range, source = sys.argv[1:3]
generator = os.path.join(source, "bench", "generate_mp.py")
failures = []
LEVELS = ["none", "VU", "EN", "CR"]


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def run(*args):
    return subprocess.run([ternwick_range] + [str(a) for a in args], capture_output=True)


def rows(*args):
    done = run(*args)
    if done.returncode != 0:
        fail("%s: status %d, %s" % (args, done.returncode, done.stderr.decode()))
        return []
    return list(csv.DictReader(io.StringIO(done.stdout.decode("utf-8"))))


def horizon(years, generations, g, s):
    steps = min(100.0, max(years, generations * g)) / s
    return int(round(steps)) if abs(steps - round(steps)) <= 1e-9 * max(1, round(steps)) \
        else math.ceil(steps)


def expected(totals, counts, crossing_step, reps, s, g, m):
    """The threat table as the rules read, from the numbers the file holds."""
    n = len(totals)
    crossed, running, line = [], 0, 0
    for t in range(1, n + 1):
        while line < len(counts) and min((line + 1) * crossing_step, n) <= t:
            running += counts[line]
            line += 1
        crossed.append(running / reps)
    h1, h2, h3 = horizon(3, 1, g, s), horizon(5, 2, g, s), horizon(10, 3, g, s)
    h5, h100 = horizon(20, 5, g, s), horizon(100, 0, g, s)

    def decline(t, h):
        if t + h > n or totals[t - 1] == 0:
            return None
        return 1 - totals[t + h - 1] / totals[t - 1]

    def risk(t, h):
        # Over the steps left when the window runs past the last one (a lower bound).
        used = min(h, n - t)
        if used < 1 or crossed[t - 1] == 1:
            return None
        return (crossed[t + used - 1] - crossed[t - 1]) / (1 - crossed[t - 1])

    def meets(value, threshold):
        return value is not None and value >= threshold - 1e-12

    def first(rules):
        if all(value is None for value, _ in rules):
            return None
        for level, (value, met) in zip(("CR", "EN", "VU"), rules):
            if value is not None and met:
                return level
        return "none"

    table = []
    for t in range(1, n + 1):
        r, d2, d1 = decline(t, h3), decline(t, h2), decline(t, h1)
        a = None if r is None else ("CR" if meets(r, 0.8) else "EN" if meets(r, 0.5)
                                    else "VU" if meets(r, 0.3) else "none")
        mature = m * totals[t - 1]
        c1 = first([(d1, mature < 250 and meets(d1, 0.25)), (d2, mature < 2500 and meets(d2, 0.2)),
                    (r, mature < 10000 and meets(r, 0.1))])
        p3, p5, p100 = risk(t, h3), risk(t, h5), risk(t, h100)
        cut = [t + h > n for h in (h3, h5, h100)]
        rules = [(p, meets(p, level)) for p, level in ((p3, 0.5), (p5, 0.2), (p100, 0.1))]
        # A window cut short judges its rule only when it already meets it.
        e = first([(None if c and not met else p, met) for c, (p, met) in zip(cut, rules)])
        windows = " ".join(w for w, c in zip(("3g", "5g", "100y"), cut) if c) or "none"
        if p3 is None and p5 is None and p100 is None:
            windows = None
        judged = [c for c in (a, c1, e) if c is not None]
        overall = max(judged, key=LEVELS.index) if judged else None
        names = " ".join(name for name, c in (("A", a), ("C1", c1), ("E", e)) if c is not None)
        table.append([totals[t - 1], r, d2, d1, a, c1, p3, p5, p100, windows, e, overall,
                      names or "none"])
    return table


COLUMNS = ["total", "reduction", "decline_2g", "decline_1g", "category_a", "category_c1",
           "p_extinction_3g", "p_extinction_5g", "p_extinction_100y", "e_windows_cut",
           "category_e", "category", "criteria_judged"]


def compare(label, got, want, start, s):
    """Step k + 1 is labelled with the calendar year start + k s."""
    if len(got) != len(want):
        fail("%s: %d rows, want %d" % (label, len(got), len(want)))
        return
    for k, (row, cells) in enumerate(zip(got, want)):
        if row["year"] != str(start + k * s) or row["time_step"] != str(k + 1):
            fail("%s: year %s, time step %s, want %d and %d"
                 % (label, row["year"], row["time_step"], start + k * s, k + 1))
        for name, value in zip(COLUMNS, cells):
            text = row[name]
            if value is None or isinstance(value, str):
                ok = text == ("NA" if value is None else value)
            else:
                ok = text != "NA" and float(text) == value
            if not ok:
                fail("%s, step %d, %s: got %s, want %r" % (label, k + 1, name, text, value))


# A trajectory that falls through every threshold of A and C1, and crossings that reach
# those of E: 40 steps.
FALLING = [20000.0]
for t in range(1, 40):
    FALLING.append(FALLING[-1] * (0.99 if t < 12 else 0.95 if t < 24 else 0.75))
FALLING_TEXT = ",".join("%.1f" % v for v in FALLING)
CASES = [
    # label, generator options, tool options, (step years, G or "auto", mature share)
    ("yearly steps, G = 0", ["--step-years", "1", "--step", "5"], ["--generation-time", "0"],
     (1, 0, 1)),
    # By default, G is the first stage matrix's mean age of the parents.
    ("yearly steps, G by default", ["--step-years", "1", "--step", "5"], [], (1, "auto", 1)),
    ("steps of 2 years, G = 1.5", ["--step-years", "2", "--step", "3"],
     ["--generation-time", "1.5"], (2, 1.5, 1)),
    ("steps of 2 years, G = auto", ["--step-years", "2", "--step", "4"],
     ["--generation-time", "auto"], (2, "auto", 1)),
    ("a tenth mature, --years-per-step 5", ["--step-years", "1", "--step", "2"],
     ["--mature-share", "0.1", "--years-per-step", "5", "--generation-time", "0"], (5, 0, 0.1)),
]

with tempfile.TemporaryDirectory() as work:
    for index, (label, generate, options, (s, g, m)) in enumerate(CASES):
        model = os.path.join(work, "case%d.mp" % index)
        truth_path = os.path.join(work, "case%d.json" % index)
        step = int(generate[generate.index("--step") + 1])
        lines = -(-len(FALLING) // step)
        counts = [0] * lines
        for k in range(lines):
            counts[k] = (k * 7) % 5 if k < lines - 1 else 3
        with open(model, "wb") as out:
            subprocess.run([sys.executable, generator, "--layout", "--patches", "4", "--years",
                            str(len(FALLING)), "--replications", "100", "--threshold", "50",
                            "--totals", FALLING_TEXT, "--crossing-counts",
                            ",".join(map(str, counts)), "--truth", truth_path, "--seed",
                            str(index + 1)] + generate, stdout=out, check=True)
        truth = json.load(open(truth_path, encoding="utf-8"))
        totals = [float(r[0]) for r in truth["all"]]
        if g == "auto":
            summary = rows("--matrix-summary", model, 1)
            g = float(summary[0]["generation_time"]) * s
        want = expected(totals, counts, step, 100, s, g, m)
        compare(label, rows("--threat", model, 1986, *options), want, 1986, s)
        # The about record: G used and the first years of each level.
        about = rows("--about", model, 1986, *options)[0]
        if float(about["generation_time_used"]) != g:
            fail("%s: generation_time_used %s, want %r" % (label, about["generation_time_used"], g))
        for level in ("VU", "EN", "CR"):
            first = next((1986 + k * s for k, row in enumerate(want)
                          if row[-2] is not None and LEVELS.index(row[-2]) >= LEVELS.index(level)),
                         None)
            got = about["first_%s_year" % level.lower()]
            if got != ("NA" if first is None else str(first)):
                fail("%s: first_%s_year %s, want %s" % (label, level.lower(), got, first))
        if not any(row[-2] == "CR" for row in want):
            fail("%s: the case never reaches CR, so it tests too little" % label)

    # Refusals: bad values are usage errors; a unit other than years is an error naming
    # the option that mends it.
    model = os.path.join(work, "case0.mp")
    for bad in (["--generation-time", "-1"], ["--generation-time", "soon"],
                ["--mature-share", "0"], ["--mature-share", "1.5"],
                ["--years-per-step", "0"], ["--mature-share", "nan"]):
        done = run("--threat", model, 1, *bad)
        if done.returncode != 1 or b"Try 'TernwickRange --help'" not in done.stderr:
            fail("%s: status %d, %s" % (bad, done.returncode, done.stderr.decode()))
    months = os.path.join(work, "months.mp")
    with open(months, "wb") as out:
        subprocess.run([sys.executable, generator, "--layout", "--patches", "2", "--years", "5",
                        "--step-unit", "months"], stdout=out, check=True)
    done = run("--threat", months, 1)
    if done.returncode != 1 or b"time steps are in 'months', not years" not in done.stderr \
            or b"--years-per-step" not in done.stderr:
        fail("months: status %d, %s" % (done.returncode, done.stderr.decode()))
    if len(rows("--threat", months, 1, "--years-per-step", "0.0833")) != 5:
        fail("months with --years-per-step: not 5 rows")
    if rows("--about", months, 1)[0]["first_vu_year"] != "NA":
        fail("months: the about record judges a unit it cannot")
    # --generation-time auto without a stage matrix: an error naming the file.
    no_stages = os.path.join(source, "examples", "heathland.mp")
    done = run("--threat", no_stages, 1, "--years-per-step", "1", "--generation-time", "auto")
    if done.returncode != 1 or b"'auto' needs a stage matrix" not in done.stderr:
        fail("auto without stages: status %d, %s" % (done.returncode, done.stderr.decode()))
    # Many files, summarised across them.
    files = [os.path.join(work, "case%d.mp" % k) for k in range(2)]
    across = rows("--threat", "--across-files", "--start-year", "1", *files)
    if not any(r["metric"] == "reduction" and r["n"] == "2" for r in across):
        fail("--across-files: no reduction of 2 files")

if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("threat tables: %d cases as the rules read" % len(CASES))
