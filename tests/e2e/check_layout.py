#!/usr/bin/env python3
"""Generates model files in the modelling program's own layout and checks that both
tools read every patch with its own coordinates and populations, whatever the names
and descriptions, and that names reach TernwickRange's tables as UTF-8.

    check_layout.py path/to/Ternwick path/to/TernwickRange source_dir
"""
import csv
import io
import json
import os
import subprocess
import sys
import tempfile

ternwick, ternwick_range, source = sys.argv[1:4]
generator = os.path.join(source, "bench", "generate_mp.py")
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def generate(work, name, *options):
    model = os.path.join(work, name + ".mp")
    truth = os.path.join(work, name + ".json")
    with open(model, "wb") as out:
        subprocess.run([sys.executable, generator, "--layout", "--truth", truth] + list(options),
                       stdout=out, check=True)
    with open(truth, encoding="utf-8") as f:
        return model, json.load(f)


def run(*command):
    done = subprocess.run(list(command), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")


def check_model(label, model, truth, start=1990):
    patches = truth["patches"]
    years = len(patches[0].get("stats", []))

    # Ternwick: entries in byte order of the names as the file holds them (Windows-1252).
    status, out, err = run(ternwick, model, str(start), "|")
    if status != 0 or err:
        return fail("%s: Ternwick status %d: %s" % (label, status, err))
    lines = out.decode("latin-1").splitlines()
    if lines[0] != "Populations loaded: %d" % len(patches):
        fail("%s: header %r" % (label, lines[0]))
    ordered = sorted(patches, key=lambda p: p["name"].encode("cp1252"))
    for k, line in enumerate(lines[1:]):
        fields = line.split("|")
        want = [(float(p["x"]), float(p["y"]), float(p["stats"][k][0])) for p in ordered]
        got = [tuple(float(v) for v in entry.split(":")) for entry in fields[1:]]
        if fields[0] != str(start + k) or got != want:
            fail("%s: Ternwick line %d is %r" % (label, k + 2, line))
            break
    if len(lines) != years + 1:
        fail("%s: Ternwick wrote %d years, want %d" % (label, len(lines) - 1, years))

    # TernwickRange --patches: UTF-8 names with their own numbers.
    status, out, err = run(ternwick_range, "--patches", model, str(start))
    if status != 0 or err:
        return fail("%s: TernwickRange status %d: %s" % (label, status, err))
    rows = list(csv.DictReader(io.StringIO(out.decode("utf-8"))))  # strict: no bad bytes
    by_name = {p["name"]: p for p in patches}
    if len(rows) != len(patches) * years:
        fail("%s: TernwickRange wrote %d rows" % (label, len(rows)))
    for row in rows:
        p = by_name.get(row["patch"])
        k = int(row["year"]) - start
        if p is None or [float(row[c]) for c in ("x", "y", "population", "sd", "min", "max")] != [
                float(p["x"]), float(p["y"])] + [float(v) for v in p["stats"][k]]:
            return fail("%s: TernwickRange row %r" % (label, row))
        if int(row["index"]) != patches.index(p) + 1:
            return fail("%s: index of %r" % (label, row))
    check_results(label, model, truth, start)
    check_inputs(label, model, truth, start)
    check_closing(label, model, truth, start)


def check_closing(label, model, truth, start):
    """--final-stages, --harvest and --stage-abundances against the sections the generator
    wrote in the program's shapes: every number as written, the patches named by index,
    and the years of the average stage abundances (every step up to 50, else every
    second)."""
    names = [p["name"] for p in truth["patches"]]
    stages = truth["demography"]["stages"]

    def table(option):
        status, out, err = run(ternwick_range, option, model, str(start))
        if status != 0:
            fail("%s: %s status %d: %s" % (label, option, status, err))
        return list(csv.DictReader(io.StringIO(out.decode("utf-8"))))

    want = [[names[k // stages], str(k % stages + 1)] + [float(v) for v in line]
            for k, line in enumerate(truth["final_stages"])]
    got = [[r["patch"], r["stage"]] + [float(r[c]) for c in ("mean", "sd", "min", "max")]
           for r in table("--final-stages")]
    if got != want:
        fail("%s: --final-stages %r, want %r" % (label, got[:2], want[:2]))
    harvest = truth["harvest"]
    want = [["NA"] + [float(v) for v in harvest["total"]]] + [
        [line[0]] + [float(v) for v in line[1:]] for line in harvest["steps"]]
    got = [[r["time_step"]] + [float(r[c]) for c in ("mean", "sd", "min", "max")]
           for r in table("--harvest")]
    if got != want:
        fail("%s: --harvest %r, want %r" % (label, got[:2], want[:2]))
    want = [[names[a["patch"] - 1], str(start + a["step"] - 1), str(s + 1), float(v)]
            for a in truth["stage_abundances"] for s, v in enumerate(a["means"])]
    got = [[r["patch"], r["year"], r["stage"], float(r["mean"])]
           for r in table("--stage-abundances")]
    if got != want:
        fail("%s: --stage-abundances %r, want %r" % (label, got[:2], want[:2]))


def check_inputs(label, model, truth, start):
    """--patch-list, --settings, the settings of --about and the range filling against
    the fields and lines the generator wrote: numbers read as numbers, empty or other
    fields NA, TRUE and FALSE as logicals."""
    declared = json.loads(run(ternwick_range, "--columns", "--format", "json")[1])
    types = [c["type"] for c in declared if c["table"] == "patch-list"]

    def cell(kind, field):
        if kind == "number":
            try:
                return float(field)
            except ValueError:
                return "NA"
        if kind == "logical":
            return field if field in ("TRUE", "FALSE") else "NA"
        return field if field else "NA"

    status, out, err = run(ternwick_range, "--patch-list", model, str(start))
    rows = list(csv.reader(io.StringIO(out.decode("utf-8"))))[1:]
    names = [c["column"] for c in declared if c["table"] == "patch-list"]

    def cells(fields):
        # Field by field from the 4th; a field that may name a series file is a number
        # column and its `_file` column: the number, or the name as written.
        out, column = [], 4
        for field in fields[3:]:
            out.append(cell(types[column], field))
            column += 1
            if column < len(names) and names[column] == names[column - 1] + "_file":
                out.append("NA" if not field or out[-1] != "NA" else field)
                column += 1
        return out

    want = [[p["name"], str(i), float(p["x"]), float(p["y"])] + cells(p["fields"])
            for i, p in enumerate(truth["patches"], start=1)]
    got = [[r[0], r[1], float(r[2]), float(r[3])] +
           [float(v) if kind == "number" and v != "NA" else v for kind, v in zip(types[4:], r[4:])]
           for r in rows]
    if status != 0 or got != want:
        fail("%s: --patch-list %r, want %r" % (label, got[:1], want[:1]))

    status, out, err = run(ternwick_range, "--settings", model, str(start))
    rows = list(csv.DictReader(io.StringIO(out.decode("utf-8"))))
    if status != 0 or [(r["line"], r["text"]) for r in rows] != [
            (str(k), text) for k, text in enumerate(truth["settings"], start=7)]:
        fail("%s: --settings %r" % (label, rows[:3]))
    about = list(csv.DictReader(io.StringIO(run(ternwick_range, "--about", model,
                                                str(start))[1].decode("utf-8"))))[0]
    settings = truth["settings"]
    if [about[c] for c in ("replications_asked", "duration", "time_step_size",
                           "time_step_unit")] != [settings[0], settings[1], settings[29],
                                                  settings[30]]:
        fail("%s: the settings of --about %r" % (label, about))

    if "stats" not in truth["patches"][0]:
        return
    capacity = sum(float(p["fields"][6]) > 0 for p in truth["patches"])
    metrics = list(csv.DictReader(io.StringIO(run(ternwick_range, model, str(start))[1]
                                              .decode("utf-8"))))
    for k, row in enumerate(metrics):
        occupied = sum(float(p["stats"][k][0]) > 0 for p in truth["patches"])
        want = "NA" if capacity == 0 else occupied / capacity
        got = row["range_filling"] if row["range_filling"] == "NA" else float(row["range_filling"])
        if got != want:
            return fail("%s: range_filling of year %s is %r, want %r" % (label, row["year"], got,
                                                                         want))


def check_results(label, model, truth, start):
    """--totals and --about against what the generator wrote."""
    status, out, err = run(ternwick_range, "--totals", model, str(start))
    rows = list(csv.DictReader(io.StringIO(out.decode("utf-8"))))
    want = [[float(v) for v in a + o] for a, o in zip(truth["all"], truth["occupancy"])]
    got = [[float(r[c]) for c in ("mean", "sd", "min", "max", "occupied_mean", "occupied_sd",
                                  "occupied_min", "occupied_max")] for r in rows]
    if status != 0 or got != want or [int(r["year"]) for r in rows] != list(
            range(start, start + len(want))):
        fail("%s: --totals differs" % label)

    status, out, err = run(ternwick_range, "--about", model, str(start))
    about = list(csv.DictReader(io.StringIO(out.decode("utf-8"))))
    minimum = [float(r[0]) for r in truth["min_max_ter"]]
    n = len(minimum)
    ema = sum(minimum) / n
    sdma = (sum((v - ema) ** 2 for v in minimum) / (n - 1)) ** 0.5 if n > 1 else None
    mean_max = sum(float(r[1]) for r in truth["min_max_ter"]) / n
    mean_ter = sum(float(r[2]) for r in truth["min_max_ter"]) / n
    if status != 0 or len(about) != 1:
        return fail("%s: --about status %d, %r" % (label, status, out))
    a = about[0]

    def close(text, value):
        if value is None:
            return text == "NA"
        return abs(float(text) - value) <= 1e-12 * max(1.0, abs(value))

    expected = {"version": truth["version"], "title": truth["title"],
                "simulated_at": truth["simulated_at"], "replications": str(truth["replications"]),
                "time_steps": str(len(truth["all"])), "patches": str(len(truth["patches"]))}
    if any(a[k] != v for k, v in expected.items()) or not (
            close(a["ema"], ema) and close(a["sdma"], sdma) and close(a["mean_max"], mean_max)
            and close(a["mean_terminal"], mean_ter)):
        fail("%s: --about %r, want %r ema %r sdma %r" % (label, a, expected, ema, sdma))


def check_demography(label, model, truth):
    """--matrices, --stages, --patch-stages and --matrix-summary against the stage block
    the generator wrote; lambda against a power iteration on A + I."""
    d = truth["demography"]
    s = d["stages"]

    def table(option):
        status, out, err = run(ternwick_range, option, model, "1")
        if status != 0:
            fail("%s: %s status %d, %s" % (label, option, status, err))
            return []
        return list(csv.DictReader(io.StringIO(out.decode("utf-8"))))

    want = []
    for kind, matrices in (("stage", d["stage_matrices"]), ("sd", d["sd_matrices"])):
        for m, matrix in enumerate(matrices, start=1):
            want += [(kind, m, matrix["name"], i + 1, j + 1, matrix["values"][i][j])
                     for i in range(s) for j in range(s)]
    for kind, values in (("constraints", d["constraints"]),
                         ("catastrophe1_effects", d["catastrophe_effects"][0]),
                         ("catastrophe2_effects", d["catastrophe_effects"][1])):
        want += [(kind, 1, "NA", i + 1, j + 1, values[i][j]) for i in range(s) for j in range(s)]
    got = [(r["kind"], int(r["matrix"]), r["name"], int(r["row"]), int(r["column"]),
            float(r["value"])) for r in table("--matrices")]
    if got != want:
        fail("%s: --matrices differs from the stage block written" % label)

    want = [(k + 1, st["name"], float(st["weight"]), st["exclude"], st["basis"],
             float(st["breeding"]), d["relative_dispersal"][k], d["catastrophe_abundance"][0][k],
             d["catastrophe_abundance"][1][k]) for k, st in enumerate(d["stage_list"])]
    got = [(int(r["stage"]), r["name"], float(r["weight"]), r["exclude"] == "TRUE",
            r["basis_for_dd"] == "TRUE", float(r["breeding"]), float(r["relative_dispersal"]),
            float(r["catastrophe1_abundance_effect"]), float(r["catastrophe2_abundance_effect"]))
           for r in table("--stages")]
    if got != want:
        fail("%s: --stages %r, want %r" % (label, got, want))

    rows = table("--patch-stages")
    want = [(p + 1, k + 1, value) for p, stages in enumerate(d["initial_abundance"])
            for k, value in enumerate(stages)]
    got = [(int(r["index"]), int(r["stage"]), float(r["initial_abundance"])) for r in rows]
    names = [truth["patches"][int(r["index"]) - 1]["name"] for r in rows]
    if got != want or names != [r["patch"] for r in rows]:
        fail("%s: --patch-stages differs" % label)

    for r, matrix in zip(table("--matrix-summary"), d["stage_matrices"]):
        a = matrix["values"]
        v = [1.0] * s  # power iteration on A + I: its root is lambda + 1, nonnegative A
        for _ in range(20000):
            w = [sum(a[i][j] * v[j] for j in range(s)) + v[i] for i in range(s)]
            top = max(w)
            v = [x / top for x in w]
        lam = top - 1
        if abs(float(r["lambda"]) - lam) > 1e-9 * max(1, lam) or r["name"] != matrix["name"]:
            fail("%s: lambda %s of %s, want %r" % (label, r["lambda"], r["name"], lam))


with tempfile.TemporaryDirectory() as work:
    # Up to 15 stages, as real files have.
    for stages in list(range(1, 7)) + [15]:
        model, truth = generate(work, "stages%d" % stages, "--patches", "5", "--years", "3",
                                "--stages", str(stages), "--stage-matrices", str(1 + stages % 3),
                                "--seed", str(20 + stages), *(["--crlf"] if stages == 4 else []))
        check_demography("%d stages" % stages, model, truth)
    cases = [
        ("mixed names, CRLF", "--names", "mixed", "--patches", "17", "--years", "12", "--crlf",
         "--seed", "7"),
        ("numbered names, LF", "--patches", "40", "--years", "30", "--seed", "8"),
        ("one population without Pop or .KCH", "--names", "BFF", "--patches", "1", "--years",
         "5", "--constant-k", "--seed", "9"),
        ("first population renamed", "--names", "Frog A|Pop 2", "--patches", "2", "--years", "6",
         "--seed", "10"),
        ("one replication", "--patches", "3", "--years", "4", "--replications", "1", "--seed", "11"),
        # A run of more than 50 steps, whose average stage abundances hold every second
        # step, with yearly harvest lines (seed 12) and five stages.
        ("61 steps, harvested", "--patches", "4", "--years", "61", "--stages", "5", "--seed",
         "12"),
    ]
    for index, (label, *options) in enumerate(cases):
        model, truth = generate(work, "case%d" % index, *options)
        check_model(label, model, truth)

    # A model saved before it was run: the empty table, a note, status 0.
    model, truth = generate(work, "unrun", "--names", "mixed", "--patches", "4", "--no-results")
    for command, want in ((ternwick, b"Populations loaded: 4\n"),
                          (ternwick_range, None)):
        args = [command, model, "2000"] + ([","] if command == ternwick else [])
        status, out, err = run(*args)
        header_only = want is None and out.startswith(b"year,time_step,total,") and out.count(b"\n") == 1
        if status != 0 or (out != want and not header_only) or "holds no simulation results" not in err:
            fail("%s without results: status %d, out %r, err %r" % (command, status, out, err))

    # A file cut short, and one whose patch list has no "Migration" line to end it.
    with open(model, "rb") as f:
        text = f.read()
    for label, damaged, message in (
            ("cut in the patch list", text.split(b"\nMigration\n")[0] + b"\n", "is cut short"),
            ("no Migration line", text.replace(b"\nMigration\n", b"\nMigrations\n"),
             "not laid out as its first line says")):
        broken = os.path.join(work, "broken.mp")
        with open(broken, "wb") as f:
            f.write(damaged)
        status, out, err = run(ternwick, broken, "2000", ",")
        if status != 1 or out or message not in err:
            fail("%s: status %d, err %r" % (label, status, err))

if failures:
    print("%d failure(s)" % len(failures))
    sys.exit(1)
print("all layout checks passed")
