#!/usr/bin/env python3
"""Writes a synthetic MP model file shaped like real model output.

Header lines, a patch list with many comma fields (carrying capacity, habitat file
ending in .KCH), a Migration matrix, further sections, a results section with a
"Pop. ALL" total block and one block of four columns (mean, sd, min, max) per patch in
shuffled index order, and a section after the last block. Seedable and deterministic.

    generate_mp.py --patches 2000 --years 1000 --seed 1 > model.mp
"""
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
    args = parser.parse_args()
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


if __name__ == "__main__":
    main()
