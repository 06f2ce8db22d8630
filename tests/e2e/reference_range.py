#!/usr/bin/env python3
"""An independent computation of TernwickRange's default yearly metrics (proportion
0.1, axis Y, no smoothing) from a well-formed model file, compared with a CSV that the
tool wrote:   reference_range.py model.mp start_year tool_output.csv
Exits 1 and names the first cell that differs by more than a relative 1e-9."""
import math
import sys

sys.path.insert(0, __file__.rsplit("/", 1)[0])
from reference_table import read_model  # noqa: E402


def div(a, b):
    if b == 0:
        return math.nan if a == 0 or math.isnan(a) else math.copysign(math.inf, a)
    return a / b


def weighted(pts):  # [(x, y, w)]
    sx = math.fsum(x * w for x, _, w in pts)
    sy = math.fsum(y * w for _, y, w in pts)
    sw = math.fsum(w for _, _, w in pts)
    return div(sx, sw), div(sy, sw)


def edge(names, patches, year, from_start, p=0.1):
    total = sum(patches[n][2][year] for n in names if year in patches[n][2])
    target, s, got = total * p, 0.0, []
    walk = names if from_start else names[::-1]
    for n in walk:
        if not target > s:
            break
        pops = patches[n][2]
        if year not in pops:
            continue
        before, q = s, pops[year]
        s += q
        if s > target:
            q = target - before
        got.append((patches[n][0], patches[n][1], q))
    return weighted(got)


def hull_area(points):
    pts = sorted(set(points))
    if len(pts) < 3:
        return 0.0
    def cross(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])
    lower, upper = [], []
    for p in pts:
        while len(lower) >= 2 and cross(lower[-2], lower[-1], p) <= 0:
            lower.pop()
        lower.append(p)
    for p in reversed(pts):
        while len(upper) >= 2 and cross(upper[-2], upper[-1], p) <= 0:
            upper.pop()
        upper.append(p)
    hull = lower[:-1] + upper[:-1]
    twice = sum(hull[i][0] * hull[(i + 1) % len(hull)][1] - hull[(i + 1) % len(hull)][0] * hull[i][1]
                for i in range(len(hull)))
    return abs(twice) / 2


def main(path, start, tool_csv):
    patches = read_model(path, start)
    names = sorted(patches, key=lambda n: n.encode("latin-1"))
    order = list(names)  # selection sort on y
    keys = [patches[n][1] for n in order]
    for i in range(len(order) - 1):
        m = i
        for j in range(i + 1, len(order)):
            if keys[j] < keys[m]:
                m = j
        keys[i], keys[m] = keys[m], keys[i]
        order[i], order[m] = order[m], order[i]
    years = sorted({y for n in names for y in patches[n][2]})
    rows, previous = [], None
    for year in range(years[0], years[-1] + 1):
        rec = [(patches[n][0], patches[n][1], patches[n][2][year]) for n in names if year in patches[n][2]]
        occ = [(x, y) for x, y, w in rec if w > 0]
        mean = (div(math.fsum(x for x, _ in occ), len(occ)),
                div(math.fsum(y for _, y in occ), len(occ)))
        wmean = weighted(rec)
        shift = (wmean[0] - previous[0], wmean[1] - previous[1]) if previous else (math.nan, math.nan)
        previous = wmean
        rows.append([year, math.fsum(w for _, _, w in rec), len(occ), *mean, *wmean,
                     *edge(order, patches, year, True), *edge(order, patches, year, False),
                     hull_area(occ), *shift])
    # The tool's time step (its second column) counts the years here, a year a step.
    got = [l.split(",") for l in open(tool_csv).read().splitlines()[1:]]
    for k, row in enumerate(got):
        if row[1] != str(k + 1):
            sys.exit("row %d: time step %s, want %d" % (k + 1, row[1], k + 1))
        del row[1]
    if len(got) != len(rows):
        sys.exit("row count %d, want %d" % (len(got), len(rows)))
    for want, have in zip(rows, got):
        for col, (w, h) in enumerate(zip(want, have)):
            h = math.nan if h == "NA" else float(h)
            # The totals and the plain and weighted means are sums rounded once, as
            # math.fsum gives them: exactly equal. The edges and areas, within 1e-9.
            exact = 1 <= col <= 6
            same = (math.isnan(w) and math.isnan(h)) or (
                w == h if exact else abs(w - h) <= 1e-9 * max(1.0, abs(w)))
            if not same:
                sys.exit("year %s column %d: tool %r, reference %r" % (want[0], col, h, w))
    print("all %d rows agree" % len(rows))


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), sys.argv[3])
