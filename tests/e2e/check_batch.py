#!/usr/bin/env python3
"""Checks TernwickRange over many files: the same rows as one run a file, in the order of
the files; failures that go on or stop the run; file lists; summaries across files
against hand values; and the options that must not harm a user's files.

    check_batch.py path/to/TernwickRange path/to/Ternwick source_dir
"""
import csv
import io
import os
import subprocess
import sys
import tempfile

ternwick_range, ternwick, source = (os.path.abspath(a) for a in sys.argv[1:4])
generator = os.path.join(source, "bench", "generate_mp.py")
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def run(*args, stdin=None):
    done = subprocess.run(list(args), input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


TINY = ("A,0,0,a.KCH\nB,10,0,b.KCH\nMigration\nPop. ALL\n1\n1\nPop. 1\n%s 0\n1 0\n"
        "Pop. 2\n0 0\n1 0\n")

with tempfile.TemporaryDirectory() as work:
    files = []
    for seed in range(4):
        path = os.path.join(work, "model%d.mp" % seed)
        with open(path, "wb") as f:
            subprocess.run([sys.executable, generator, "--layout", "--patches", str(5 + seed),
                            "--years", "6", "--seed", str(seed), "--names", "mixed"],
                           stdout=f, check=True)
        files.append(path)
    files.append(os.path.join(source, "examples", "heathland.mp"))

    # The batch gives, row for row, the single-file rows with the file in front.
    for table in ([], ["--patches"], ["--totals"], ["--about"]):
        status, out, err = run(ternwick_range, *table, "--jobs", "3", "--start-year", "2000",
                               *files)
        if status != 0:
            fail("batch %s: status %d: %s" % (table, status, err))
            continue
        batch = out.splitlines()
        want = []
        for i, path in enumerate(files):
            single = run(ternwick_range, *table, path, "2000")[1].splitlines()
            if table == ["--about"]:
                want += single[1:] if i else single
            else:
                if i == 0:
                    want.append("file," + single[0])
                want += [path + "," + line for line in single[1:]]
        if batch != want:
            fail("batch %s differs from the single runs" % table)

    # A failing file in the middle: the others go on, status 1; --fail-fast stops there.
    missing = os.path.join(work, "missing.mp")
    status, out, err = run(ternwick_range, "--start-year", "2000", files[0], missing, files[1])
    rows = list(csv.DictReader(io.StringIO(out)))
    if status != 1 or missing not in err or {r["file"] for r in rows} != {files[0], files[1]}:
        fail("a failing file: status %d, err %r" % (status, err))
    status, out, err = run(ternwick_range, "--fail-fast", "--start-year", "2000", files[0],
                           missing, files[1])
    rows = list(csv.DictReader(io.StringIO(out)))
    if status != 1 or {r["file"] for r in rows} != {files[0]}:
        fail("--fail-fast: status %d, files %r" % (status, {r["file"] for r in rows}))

    # File lists from a file and from standard input, after the named files.
    listing = os.path.join(work, "files.txt")
    with open(listing, "w") as f:
        f.write("%s\r\n\n%s\n" % (files[1], files[2]))
    status, out, err = run(ternwick_range, "--start-year", "2000", "--files-from", listing,
                           files[0])
    order = [r["file"] for r in csv.DictReader(io.StringIO(out))]
    if status != 0 or list(dict.fromkeys(order)) != [files[0], files[1], files[2]]:
        fail("--files-from: status %d, order %r" % (status, list(dict.fromkeys(order))))
    status, out, err = run(ternwick_range, "--start-year", "2000", "--files-from", "-",
                           stdin=("%s\n%s\n" % (files[3], files[0])).encode())
    order = [r["file"] for r in csv.DictReader(io.StringIO(out))]
    if status != 0 or list(dict.fromkeys(order)) != [files[3], files[0]]:
        fail("--files-from -: status %d, err %r" % (status, err))

    # Across files: totals 1, 2 and 4 in the first year (and 2 in the second).
    tiny = []
    for value in (1, 2, 4):
        path = os.path.join(work, "tiny%d.mp" % value)
        with open(path, "w") as f:
            f.write(TINY % value)
        tiny.append(path)
    status, out, err = run(ternwick_range, "--across-files", "--start-year", "2000", *tiny)
    rows = {(r["year"], r["metric"]): r for r in csv.DictReader(io.StringIO(out))}
    total = rows.get(("2000", "total"), {})
    # R: quantile(c(1, 2, 4), c(0.025, 0.5, 0.975)) is 1.05, 2, 3.9; sd(c(1, 2, 4)) 1.527525.
    want = {"n": 3, "mean": 7 / 3, "sd": 1.5275252316519468, "min": 1, "q025": 1.05,
            "median": 2, "q975": 3.9, "max": 4}
    if status != 0 or any(abs(float(total.get(k, "nan")) - v) > 1e-12 for k, v in want.items()):
        fail("--across-files: %r" % total)
    if rows.get(("2001", "total"), {}).get("sd") != "0":
        fail("--across-files second year: %r" % rows.get(("2001", "total")))

    # A picture never replaces a model, whatever spelling names it.
    model = os.path.join(work, "victim.mp")
    with open(model, "w") as f:
        f.write(TINY % 3)
    before = open(model, "rb").read()
    status, out, err = run(ternwick_range, "--svg", os.path.join(work, ".", "victim.mp"), model,
                           "2000")
    if status != 1 or open(model, "rb").read() != before or "would overwrite" not in err:
        fail("--svg over the model: status %d, err %r" % (status, err))
    os.chdir(work)
    status, out, err = run(ternwick_range, "--svg", "--y-up", model, "2000")
    if status != 1 or os.path.exists(os.path.join(work, "--y-up")):
        fail("--svg --y-up: status %d, err %r" % (status, err))
    status, out, err = run(ternwick_range, "--svg", "map.svg", model, "2000")
    if status != 0 or not os.path.exists("map.svg") or any(n.startswith("map.svg.tmp")
                                                           for n in os.listdir(work)):
        fail("--svg: status %d, err %r, files %r" % (status, err, os.listdir(work)))

    # Options that do not apply, case of values, and the notes of empty or NA tables.
    cases = [
        (["--smooth", "median:3", "--patches"], 1, "--smooth does not apply to --patches"),
        (["--axis", "X", "--totals"], 1, "--axis does not apply to --totals"),
        (["--format", "CSV", "--smooth", "MEDIAN:1"], 0, ""),
        (["--clean", "100"], 0, "leaves no patch"),
        (["--smooth", "median:1000"], 0, "every centroid is NA"),
    ]
    for options, want_status, message in cases:
        status, out, err = run(ternwick_range, *options, model, "2000")
        if status != want_status or message not in err:
            fail("%s: status %d, err %r" % (options, status, err))

    for flag, want in (("--help", "Usage: Ternwick file start_year delimiter"),
                       ("--version", "Ternwick ")):
        status, out, err = run(ternwick, flag)
        if status != 0 or not out.startswith(want) or err:
            fail("Ternwick %s: status %d, out %r" % (flag, status, out))

if failures:
    print("%d failure(s)" % len(failures))
    sys.exit(1)
print("all batch checks passed")
