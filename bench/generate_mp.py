#!/usr/bin/env python3
"""Writes a synthetic MP model file shaped like real model output.

Header lines, a patch list with many comma fields (carrying capacity, habitat file
ending in .KCH), a Migration matrix, further sections, a results section with a
"Pop. ALL" total block and one block of four columns (mean, sd, min, max) per patch in
shuffled index order, and a section after the last block. Seedable and deterministic.

    generate_mp.py --patches 2000 --years 1000 --seed 1 > model.mp

With --layout it writes instead the layout of the modelling program's own files: the
first line "Metapopulation input file (6.0) map=", a title, four lines of free comment
text (holding "Pop", "km" and commas), 38 setting lines, the patch list from line 45
(27 fields and a trailing empty one) up to "Migration", then, unless --no-results, the
results: "Simulation results", the replication count, "Pop. ALL" and "Pop. 1" to
"Pop. N" in order (mean, sd, min and max a line), Occupancy, Local Occupancy, the
per-replication "Min.  Max.  Ter." lines, "Time to cross" (one line of two counts a
--step time steps), "Final stage abundances" (a line a patch and stage), "LocExtDur" (one
line a population), "Harvest" (the run's total, "N t" and N yearly lines), "RiskOfLowHarvest"
(a line a replication) and "Average stage abundances" (a count line, then a block a patch of
at most 100, a line a time step of a run up to 50, else of every second step), ending
with "-End of file-". The inputs take the shapes of real files: dispersal and correlation
parameter lines, matrix rows of " 0.0012," fields, action lines of spaced numbers,
thresholds in exponent notation, patch lines with an empty rmax, whole-number matrix names
and an exponent field, and stage rows of whole numbers or with a leading space. Before the results stands the "(pop mgmnt)" block: the count of
management actions, the action lines, the quasi-extinction and explosion thresholds and
the step, and before it the stage block (--stages, --stage-matrices: the stage and sd
matrices, constraints, catastrophes, initial abundance by stage and the stages' lines;
line 10 gives the number of stages). Numbers are separated by single spaces, without padding, as the program writes
them. Names are written in Windows-1252. --truth FILE writes what the file
holds as JSON, every number as the text written, for tests to compare against, and the
endpoints of the risk tables computed from those numbers (from start year 1).

    generate_mp.py --layout --names mixed --crlf --truth model.json > model.mp
"""
import json
import argparse
import random
import sys

PLACES = ["Oak", "Fen", "Birch", "Heath", "Mire", "Cairn", "Alder", "Wold", "Tarn", "Holt"]


def patch_name(i, rng):
    # Plain numbered sites, with a few named ones: names sort byte by byte.
    if i % 7 == 3:
        return "%s %s %d" % (rng.choice(PLACES), rng.choice(["Ridge", "Hollow", "Moss"]), i)
    return "Site %d" % i


def fmt(value):
    return ("%.2f" % value).rstrip("0").rstrip(".") or "0"


def fmt1(value):
    return ("%.1f" % value).rstrip("0").rstrip(".") or "0"


def number(value):
    """A number of the stage block as the program writes it: six decimals."""
    return "%.6f" % value


def exponent(value):
    """A number in the program's exponent notation: ' 4.0E-0003', a space before it."""
    mantissa, power = ("%.1E" % value).split("E")
    return " %sE%s%04d" % (mantissa, power[0], abs(int(power)))


def long_exponent(value):
    """A threshold as some files write it: ' 1.05000000000000E+0001'."""
    mantissa, power = ("%.14E" % value).split("E")
    return " %sE%s%04d" % (mantissa, power[0], abs(int(power)))


def row(values):
    """A matrix row as the program writes it: six decimals, a space after each."""
    return "".join(number(v) + " " for v in values)


def stage_block(stages, matrices, patches, rng):
    """The block between the correlation lines and "(pop mgmnt)": the stage matrices (a
    fecundity row, survivals below the diagonal, the last stage staying), their sd
    matrices, the constraints, both catastrophes, each patch's initial abundance by stage
    and each stage's five lines. Returns the lines and what they hold, as truth."""
    s = stages
    lines, truth = [], {"stages": s, "stage_matrices": [], "sd_matrices": []}
    lines.append("%d type(s) of stage matrix" % matrices)
    for m in range(1, matrices + 1):
        values = [[0.0] * s for _ in range(s)]
        for j in range(s):
            values[0][j] = round(rng.uniform(0, 3), 4) if j > 0 or s == 1 else 0.0
        for i in range(1, s):
            values[i][i - 1] = round(rng.uniform(0.1, 0.9), 4)
        if s > 1:
            values[s - 1][s - 1] = round(rng.uniform(0.2, 0.8), 4)
        name = "stage matrix %d" % m
        survival, fecundity = number(rng.choice([1, 1, 0.9])), number(rng.choice([1, 1.1]))
        lines += [name, survival, fecundity, "0"] + [row(r) for r in values]
        truth["stage_matrices"].append({"name": name, "survival": survival,
                                        "fecundity": fecundity, "values": values})
    sd_count = max(1, matrices - 1)
    lines.append("%d type(s) of st.dev. matrix" % sd_count)
    for m in range(1, sd_count + 1):
        values = [[round(rng.uniform(0, 0.1), 4) for _ in range(s)] for _ in range(s)]
        lines += ["sd matrix %d" % m] + [row(r) for r in values]
        truth["sd_matrices"].append({"name": "sd matrix %d" % m, "values": values})
    constraints = [[1.0 if i == 0 else 0.0 for _ in range(s)] for i in range(s)]
    dispersal = [1.0] * s
    effects = [[[round(rng.uniform(0.5, 1), 4) for _ in range(s)] for _ in range(s)]
               for _ in range(2)]
    abundance = [[round(rng.uniform(0.5, 1), 4) for _ in range(s)] for _ in range(2)]
    lines.append("Constraints Matrix")
    # Some rows of real files lead with a space.
    lines += [row(r) for r in constraints] + [" " + row(dispersal)]
    for c in range(2):
        lines += [row(r) for r in effects[c]] + [row(abundance[c])]
    initial = [[float(rng.randint(0, 50)) for _ in range(s)] for _ in range(patches)]
    # The initial abundances are whole numbers, written as such ("72 141 72 121 ").
    lines += ["".join("%d " % v for v in r) for r in initial]
    stage_list = []
    for k in range(1, s + 1):
        stage = {"name": "Stage %d" % k if k % 2 else "adults %d" % k,
                 "weight": number(rng.choice([0, 1, 1, 0.5])),
                 "exclude": rng.random() < 0.2, "basis": rng.random() < 0.8,
                 "breeding": number(rng.choice([0, 1, 0.5]))}
        lines += [stage["name"], stage["weight"], "TRUE" if stage["exclude"] else "FALSE",
                  "TRUE" if stage["basis"] else "FALSE", stage["breeding"]]
        stage_list.append(stage)
    truth.update(constraints=constraints, relative_dispersal=dispersal,
                 catastrophe_effects=effects, catastrophe_abundance=abundance,
                 initial_abundance=initial, stage_list=stage_list)
    return lines, truth


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--patches", type=int, default=30)
    parser.add_argument("--years", type=int, default=25)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--resolution", type=float, default=None,
                        help="write a resolution line with this value")
    parser.add_argument("--crlf", action="store_true", help="Windows line ends")
    parser.add_argument("--blank-in-block", action="store_true",
                        help="put a blank line inside one patch block")
    parser.add_argument("--no-matrix", action="store_true",
                        help="leave the migration matrix out (smaller files)")
    parser.add_argument("--layout", action="store_true",
                        help="the modelling program's own layout (see above)")
    parser.add_argument("--names", default="sites",
                        help="layout names: sites, mixed (free names, some Windows-1252), "
                             "or an explicit list separated by |")
    parser.add_argument("--replications", type=int, default=10, help="layout replications")
    parser.add_argument("--stages", type=int, default=2, help="layout: the number of stages")
    parser.add_argument("--stage-matrices", type=int, default=2,
                        help="layout: the number of stage matrices")
    parser.add_argument("--constant-k", action="store_true",
                        help="layout: constant carrying capacities, no .KCH references")
    parser.add_argument("--no-results", action="store_true",
                        help="layout: a model saved before it was run")
    parser.add_argument("--truth", help="layout: write the file's contents as JSON here")
    parser.add_argument("--threshold", default="0.0",
                        help="layout: the quasi-extinction threshold, as written")
    parser.add_argument("--explosion", default="0.0",
                        help="layout: the explosion threshold, as written")
    parser.add_argument("--step", type=int, default=2,
                        help="layout: the step of the crossing histogram, in time steps")
    parser.add_argument("--actions", type=int, default=0,
                        help="layout: lines of management actions before the thresholds")
    parser.add_argument("--step-years", default="1",
                        help="layout: the size of a time step (line 36), in --step-unit")
    parser.add_argument("--step-unit", default="years", help="layout: line 37")
    parser.add_argument("--totals", help="layout: the means of \"Pop. ALL\" as a,b,c (one "
                        "a time step) in place of the patches' sums: a known trajectory")
    parser.add_argument("--crossing-counts", help="layout: the first numbers of \"Time to "
                        "cross\" as a,b,c (one a line), in place of random ones")
    parser.add_argument("--lean", action="store_true",
                        help="short patch and data lines, no matrix: the fewest bytes a value, "
                             "for the memory limits (about 14 bytes a patch-year)")
    args = parser.parse_args()
    if args.layout:
        write_layout(args)
        return
    if args.lean:
        write_lean(args)
        return
    rng = random.Random(args.seed)
    n, years = args.patches, args.years
    out = []
    w = out.append

    w("Metapopulation model file (Ternwick synthetic model, seed %d)" % args.seed)
    w("Version 5.0")
    w("Replications 100")
    w("Duration %d" % years)
    w("Stages: juveniles, adults")
    if args.resolution is not None:
        w("Map resolution %s km" % fmt(args.resolution))
    w("Density dependence: ceiling")

    names = []
    capacities = []
    for i in range(1, n + 1):
        name = patch_name(i, rng)
        names.append(name)
        x, y = rng.uniform(0, 500), rng.uniform(0, 400)
        k = rng.choice([0, 50, 120, 400, 900, 2500, 12000])
        capacities.append(k)
        fields = [name, "%.3f" % x, "%.3f" % y, str(k), "%.2f" % rng.uniform(0.5, 1.5), "1",
                  "0", "0.%02d" % rng.randrange(100), "", "TRUE", "0", "1",
                  "habitat_%03d.KCH" % i, "0", "Cat1", "FALSE"]
        w(",".join(fields))
    w("Migration")
    w("FALSE")
    if not args.no_matrix:
        for i in range(n):
            # Dispersal reaches only a few neighbours; the rest of each row is 0.
            row = ["0"] * n
            for _ in range(min(n - 1, 5)):
                j = rng.randrange(n)
                if j != i:
                    row[j] = "%.3f" % rng.uniform(0, 0.05)
            w(",".join(row))
    w("Correlation")
    w("TRUE")
    w("0.8,12.5,1")
    w("Constraints Matrix")
    w("0.000000 1.000000")
    w("1.000000 0.000000")
    w("Simulation results")

    # Populations: a random walk below the capacity, some patches extinct.
    series = []
    for i in range(n):
        k = capacities[i]
        value = rng.uniform(0, k) if k else 0.0
        rows = []
        for _ in range(years):
            value = max(0.0, min(k * 1.2, value + rng.gauss(0, k * 0.05 + 1)))
            if k == 0 or rng.random() < 0.02:
                value = 0.0
            sd = value * rng.uniform(0, 0.2)
            rows.append((value, sd, max(0.0, value - 2 * sd), value + 2 * sd))
        series.append(rows)

    w("Pop. ALL")
    for t in range(years):
        total = sum(series[i][t][0] for i in range(n))
        w("%s %s %s %s" % (fmt(total), fmt(total * 0.1), fmt(total * 0.8), fmt(total * 1.2)))
    order = list(range(n))
    rng.shuffle(order)
    blank_block = order[len(order) // 2] if args.blank_in_block else None
    for i in order:
        w("Pop. %d" % (i + 1))
        for t, row in enumerate(series[i]):
            if i == blank_block and t == years // 2:
                w("")
            w("%s %s %d %d" % (fmt1(row[0]), fmt1(row[1]), row[2], row[3]))
    w("Harvest results")
    for t in range(min(years, 5)):
        w("0 0 0 0")
    w("Risk of decline")
    w("0.000 0.125 0.500")

    end = "\r\n" if args.crlf else "\n"
    sys.stdout.buffer.write((end.join(out) + end).encode())


def write_lean(args):
    rng = random.Random(args.seed)
    n, years = args.patches, args.years
    out = sys.stdout.buffer
    out.write(b"Lean synthetic model\n")
    out.write("".join("P%d,%d,%d,p.KCH\n" % (i, rng.randrange(1000), rng.randrange(1000))
                      for i in range(1, n + 1)).encode())
    out.write(b"Migration\nPop. ALL\n" + b"0 0 0 0\n" * years)
    for i in range(1, n + 1):
        lines = ["%d %d %d %d" % (v, v // 10, v // 2, v * 2)
                 for v in (rng.randrange(20) for _ in range(years))]
        out.write(("Pop. %d\n" % i + "\n".join(lines) + "\n").encode())
    out.write(b"Harvest results\n")


MIXED = ["Frog %d", "Pop %d", "BFF%d", "%dA24", "North Marsh %d", "\u00c9tang Noir %d",
         "M\u00fcritz %d", "Ca\u00f1ada \u2013 %d"]


def layout_names(args):
    if args.names == "sites":
        return ["Pop %d" % i for i in range(1, args.patches + 1)]
    if args.names == "mixed":
        return [MIXED[(i - 1) % len(MIXED)] % i for i in range(1, args.patches + 1)]
    names = args.names.split("|")
    if len(names) != args.patches:
        sys.exit("--names lists %d names for %d patches" % (len(names), args.patches))
    return names


def crossings(rng, years, reps, args):
    """Lines of "Time to cross": per step the replications that first crossed each
    threshold in it. Nothing crosses a threshold of 0; each replication crosses once at
    most."""
    lines = -(-years // args.step)
    counts = [[0, 0] for _ in range(lines)]
    for column, threshold in enumerate((args.threshold, args.explosion)):
        if float(threshold) <= 0:
            continue
        for _ in range(rng.randint(0, reps)):
            counts[rng.randrange(lines)][column] += 1
    return counts


def quantile7(values, p):
    """R's type-7 quantile of sorted `values`, as x[lo] + (h - lo) * (x[hi] - x[lo])."""
    h = (len(values) - 1) * p
    lo = int(h // 1)
    hi = min(lo + 1, len(values) - 1)
    return values[lo] + (h - lo) * (values[hi] - values[lo])


def endpoints(truth, rows, years, reps, step, start=1):
    """What the risk tables must give for the file from start year `start`, computed here
    from the numbers written."""
    mins, maxs, ters = ([float(r[c]) for r in truth["min_max_ter"]] for c in range(3))
    n = len(mins)
    top = max(maxs)
    thresholds = [(i * top) / 100 for i in range(101)]
    # At or below, as the files' own crossing counts count; the maximum strictly above.
    risk = [[t, sum(v <= t for v in mins) / n, sum(v <= t for v in ters) / n,
             sum(v > t for v in maxs) / n] for t in thresholds]
    last = start + years - 1
    quasi, counts = [], [0, 0]
    for k, (ext, exp) in enumerate(truth["time_to_cross"], start=1):
        counts = [counts[0] + ext, counts[1] + exp]
        quasi.append([start + (k - 1) * step, min(start + k * step - 1, last), ext / reps,
                      exp / reps, counts[0] / reps, counts[1] / reps])
    median = next((row[1] for row in quasi if row[4] >= 0.5), None)
    ordered = sorted(ters)
    initial = float(sum(p["initial"] for p in truth["patches"] if p["included"]))
    summary = []
    for i in range(len(truth["patches"])):
        occupied = [start + t for t in range(years) if float(rows[i][t][0]) > 0]
        mean, sd, most, least = (float(v) for v in truth["loc_ext_dur"][i])
        summary.append([float(v) for v in truth["local_occupancy"][i]] +
                       [mean, sd, least, most] +
                       [occupied[0] if occupied else None, occupied[-1] if occupied else None])
    return {"start_year": start, "risk": risk, "quasi_extinction": quasi,
            "quasi_extinction_risk": quasi[-1][4] if quasi else None,
            "median_time_to_quasi_extinction": median, "initial_abundance": initial,
            "terminal_quantiles": [quantile7(ordered, p) for p in (0.025, 0.5, 0.975)],
            "patch_summary": summary}


def closing_sections(rng, rows, years, reps, stages, lines, durations):
    """Appends "Final stage abundances", "LocExtDur", "Harvest", "RiskOfLowHarvest" and
    "Average stage abundances" as the program writes them, and returns what the first,
    third and last hold, every number as the text written."""
    n = len(rows)

    def shares(total):
        # Stage means that sum to the patch's mean, as they do in real files.
        weights = [rng.uniform(0.1, 1) for _ in range(stages)]
        parts = ["%.1f" % (total * w / sum(weights)) for w in weights]
        parts[-1] = "%.1f" % max(0.0, total - sum(float(p) for p in parts[:-1]))
        return parts

    # P x S lines of mean, sd, minimum and maximum: patch by patch, stage by stage.
    final_stages = []
    for i in range(n):
        for mean in shares(float(rows[i][-1][0])):
            final_stages.append([mean, "%.2f" % (float(mean) * 0.1), "0",
                                 "%d" % (float(mean) * 2)])
    lines.append("Final stage abundances")
    lines += [" ".join(r) for r in final_stages]
    # "LocExtDur" lines are mean, sd, maximum, minimum, between runs of spaces.
    lines.append("LocExtDur")
    lines += ["%s %s   %s   %s" % tuple(r) for r in durations]
    # The run's total (with a trailing space), "N t", then N yearly lines: the time step,
    # then the step's mean, sd, minimum and maximum. Every third seed harvests.
    steps = list(range(1, years + 1)) if rng.random() < 0.34 else []
    yearly = [[str(t), "%.1f" % rng.uniform(0, 20), "%.2f" % rng.uniform(0, 5), "0",
               "%d" % rng.randint(20, 40)] for t in steps]
    total = ["%.1f" % sum(float(r[1]) for r in yearly), "%.2f" % rng.uniform(0, 9), "0",
             "%d" % (40 * len(yearly))] if yearly else ["0", "0", "0", "0"]
    lines += ["Harvest", " ".join(total) + " ", "%d t" % len(yearly)]
    lines += [" ".join(r) for r in yearly]
    # One whole number a replication.
    lines.append("RiskOfLowHarvest")
    lines += ["0"] * reps
    # At most 100 patches; every time step of a run of up to 50, else steps 2, 4, 6, ...
    patches = min(n, 100)
    wanted = list(range(1, years + 1)) if years <= 50 else list(range(2, years + 1, 2))
    averages = []
    lines += ["Average stage abundances", "%d %d" % (patches, len(wanted))]
    for i in range(patches):
        for t in wanted:
            parts = shares(float(rows[i][t - 1][0]))
            averages.append({"patch": i + 1, "step": t, "means": parts})
            lines.append("".join(p + " " for p in parts))
    return final_stages, {"total": total, "steps": yearly}, averages


def write_layout(args):
    rng = random.Random(args.seed)
    n, years, reps = args.patches, args.years, args.replications
    names = layout_names(args)
    lines = ["Metapopulation input file (6.0) map=\xff",
             "Synthetic frog metapopulation, seed %d" % args.seed,
             "Population Model Analysis of the Pop. 1 to Pop. %d wetlands" % n,
             "Study area 40 km north of the coast, surveyed 1998, 2003",
             "km",
             "Notes: Pop. ALL, .KCH, .DCH, Migration and commas, all free text"]
    settings = [str(reps), str(years), "TRUE", "%d FALSE" % args.stages, "1,0,0", "Local", "0.000000", "AllVitalRates",
                "FALSE", "0", "1", "TRUE", "Total", "1,1", "0", "1.000000", "FALSE", "Pop", "0",
                "Exponential", "0.5,1.2", "count in km", "1", "0", "0", "TRUE", "FALSE", "0",
                "0.0", args.step_years, args.step_unit, "stage 1", "stage 2", "0.3,0.7", "0", "1", "FALSE", "0"]
    assert len(settings) == 38
    lines += settings

    truth = {"version": "6.0", "title": lines[1], "replications": reps, "patches": [],
             "settings": list(settings)}
    capacities = []
    # The inputs besides name, x, y and K draw on their own stream, so the numbers above
    # and below stay those of earlier versions for the same seed.
    inputs_rng = random.Random(args.seed * 104729 + 3)
    series_rng = random.Random(args.seed * 7727 + 5)
    for i, name in enumerate(names, start=1):
        x, y = "%.3f" % rng.uniform(0, 300), "%.3f" % rng.uniform(0, 300)
        k = rng.choice([0, 40, 150, 600, 2400])
        capacities.append(k)
        kch = "" if args.constant_k else "pop%d.KCH" % i
        included = "FALSE" if i % 4 == 0 else "TRUE"
        pick = inputs_rng.random
        fields = [name, x, y, str(k // 2), inputs_rng.choice(["EX", "CE", "BH"]),
                  "%.2f" % inputs_rng.uniform(1.0, 2.0), str(k),
                  "" if pick() < 0.3 else "%.1f" % (k * 0.1), "" if pick() < 0.5 else "0", kch,
                  "0", "%.2f" % inputs_rng.uniform(0.5, 1), "%.3f" % inputs_rng.uniform(0, 0.1),
                  included, "stage matrix %d" % inputs_rng.randint(1, 2), "1",
                  "%.2f" % inputs_rng.uniform(0.8, 1), str(inputs_rng.choice([0, 0, 5])), "1",
                  "0", "sd matrix 1", "0", str(inputs_rng.randint(0, 9)), "0", "1", "1", "0",
                  "" if pick() < 0.8 else "note %d" % i]
        # A field of a yearly series may name its file in place of a number; the names
        # draw on their own stream, so every number stays that of earlier versions.
        for field, kind in ((11, "mch"), (12, "pch"), (15, "fch"), (16, "sch"), (18, "mch"),
                            (19, "pch"), (24, "dch"), (25, "vch"), (26, "vch")):
            if series_rng.random() < 0.08:
                fields[field] = series_rng.choice(["noplague%d.%s", "RUBRA%d.%s",
                                                   "5percent_%04d.%s"]) % (i, kind.upper()
                                                                            if i % 2 else kind)
        # The shapes of real files: an empty rmax, whole numbers as the matrices' names,
        # decimals where whole numbers could stand, and the dispersal effect in exponent
        # notation after a space (" 4.0E-0003").
        if i % 6 == 5:
            fields[5] = ""
        if i % 2 == 0:
            fields[14] = fields[14].rsplit(" ", 1)[1]
            fields[20] = "1"
            fields[8] = "0.0" if fields[8] else ""
            fields[15], fields[18], fields[19] = "1.000", "1.000", "0.0000"
            fields[21], fields[24] = "0.0", "1.0"
        if i % 3 == 0:
            fields[10] = exponent(0.004)
        assert len(fields) == 28
        lines.append(",".join(fields))
        truth["patches"].append({"name": name, "x": x, "y": y, "initial": k // 2,
                                 "included": included == "TRUE", "fields": fields})
    assert lines[44].startswith(names[0] + ",")
    # The dispersal function's four parameters, then the matrix rows as the program
    # writes them: a space before each number and a comma after it.
    lines += ["Migration", "FALSE", "0.700,100.00000,1.00000,1250.00000"]
    for i in range(n):
        lines.append("".join(" 0," if j == i else " %.4f," % rng.uniform(0, 0.01)
                             for j in range(n)))
    # The correlation function's three parameters, and in some files a fourth line.
    lines += ["Correlation", "FALSE", "0.990,1446.61096,1.00000"]
    if args.seed % 2:
        lines.append(" 1,")
    # The stage block draws on its own stream, so every other number stays that of
    # earlier versions for the same seed.
    block, truth["demography"] = stage_block(args.stages, args.stage_matrices, n,
                                             random.Random(args.seed * 15485863 + 7))
    lines += block
    lines.append("%d (pop mgmnt)" % args.actions)
    # Action lines as the program writes them: numbers between runs of spaces.
    lines += ["0 1   1   1   %d   %d   1 0 0 %d 0.0000  1  1 0 0 0 0 0.0000 0 0 0 0"
              % (a % n + 1, a % n + 1, years) for a in range(args.actions)]
    lines += [long_exponent(float(args.threshold)), long_exponent(float(args.explosion)),
              str(args.step)]
    truth.update(quasi_extinction_threshold=args.threshold, explosion_threshold=args.explosion,
                 crossing_step=args.step)

    if not args.no_results:
        stamp = "12/16/2026 9:41:07"
        lines += ["Simulation results " + stamp, "%d replications" % reps, " Mean  StDev Min Max"]
        truth["simulated_at"] = stamp
        rows = []
        for k in capacities:
            value = rng.uniform(0, k) if k else 0.0
            block = []
            for _ in range(years):
                value = max(0.0, min(k * 1.2, value + rng.gauss(0, k * 0.05 + 1))) if k else 0.0
                sd = value * rng.uniform(0, 0.25)
                block.append(["%.1f" % value, "%.2f" % sd, "%d" % max(0, value - 2 * sd),
                              "%d" % (value + 2 * sd)])
            rows.append(block)
        total = []
        given = args.totals.split(",") if args.totals else None
        if given and len(given) != years:
            sys.exit("--totals needs one number a year (%d), not %d" % (years, len(given)))
        for t in range(years):
            mean = sum(float(rows[i][t][0]) for i in range(n)) + rng.uniform(-3, 3) * (n > 1)
            if given:
                total.append([given[t], "0", "0", "0"])
                continue
            total.append(["%.1f" % max(0.0, mean), "%.2f" % (mean * 0.08), "%d" % (mean * 0.8),
                          "%d" % (mean * 1.2)])
        lines.append("Pop. ALL")
        lines += [" ".join(r) for r in total]
        for i in range(n):
            lines.append("Pop. %d" % (i + 1))
            lines += [" ".join(r) for r in rows[i]]
            truth["patches"][i]["stats"] = rows[i]
        occupancy = []
        for t in range(years):
            occupied = sum(float(rows[i][t][0]) > 0 for i in range(n))
            occupancy.append(["%.2f" % occupied, "%.2f" % (occupied * 0.1),
                              "%d" % max(0, occupied - 1), "%d" % occupied])
        lines.append("Occupancy")
        lines += [" ".join(r) for r in occupancy]
        local = [["%.3f" % rng.random(), "%.3f" % rng.random(), "0", "1"] for _ in range(n)]
        lines.append("Local Occupancy")
        lines += [" ".join(r) for r in local]
        columns = [sorted(rng.randrange(0, 5000) for _ in range(reps)) for _ in range(3)]
        replication_rows = [[str(columns[c][r]) for c in range(3)] for r in range(reps)]
        lines.append("Min.  Max.  Ter.")
        lines += [" ".join(r) for r in replication_rows]
        # The new sections draw on their own stream, so the numbers above stay those of
        # earlier versions for the same seed.
        risk_rng = random.Random(args.seed * 7919 + 1)
        crossing = crossings(risk_rng, years, reps, args)
        if args.crossing_counts:
            counts = [int(c) for c in args.crossing_counts.split(",")]
            if len(counts) != len(crossing) or sum(counts) > reps:
                sys.exit("--crossing-counts needs %d counts summing to at most %d"
                         % (len(crossing), reps))
            crossing = [[c, 0] for c in counts]
        lines.append("Time to cross")
        lines += ["%d %d" % tuple(r) for r in crossing]
        # "LocExtDur" lines are mean, sd, maximum, minimum.
        durations = [["%.1f" % d, "%.2f" % (d * 0.3), "%d" % (d * 2), "0"]
                     for d in (risk_rng.uniform(0, years) for _ in range(n))]
        # The last sections draw on their own stream, so the numbers above stay those of
        # earlier versions for the same seed.
        closing_rng = random.Random(args.seed * 6151 + 9)
        final_stages, harvest, averages = closing_sections(closing_rng, rows, years, reps,
                                                           args.stages, lines, durations)
        truth.update(all=total, occupancy=occupancy, local_occupancy=local,
                     min_max_ter=replication_rows, time_to_cross=crossing,
                     loc_ext_dur=durations, final_stages=final_stages, harvest=harvest,
                     stage_abundances=averages)
        truth["endpoints"] = endpoints(truth, rows, years, reps, args.step)
    lines.append("-End of file-")

    end = "\r\n" if args.crlf else "\n"
    sys.stdout.buffer.write((end.join(lines) + end).encode("cp1252"))
    if args.truth:
        with open(args.truth, "w", encoding="utf-8") as f:
            json.dump(truth, f, ensure_ascii=False, indent=1)


if __name__ == "__main__":
    main()
