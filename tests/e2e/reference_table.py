#!/usr/bin/env python3
"""An independent, plain reading of a well-formed model file into the Ternwick table.

Used to write the expected outputs under tests/e2e/ so that they do not come from
Ternwick itself:  reference_table.py model.mp start_year delimiter > expected.txt
"""
import re
import sys


def number(text):
    m = re.match(r"\s*[+-]?(\d+\.?\d*([eE][+-]?\d+)?|\.\d+([eE][+-]?\d+)?)", text)
    return float(m.group(0)) if m else 0.0


def fmt(v):
    if v != v:
        return "nan"
    for precision in range(6, 18):
        s = "%.*g" % (precision, v)
        if float(s) == v:
            return s
    return repr(v)


def read_model(path, start):
    """The patches of a well-formed model file: name -> [x, y, {year: population}]."""
    lines = open(path, "rb").read().decode("latin-1").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    lines = [l[:-1] if l.endswith("\r") else l for l in lines]
    patches = {}
    index = []
    in_list = closed = False
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if in_list or (not closed and any(m in line for m in (".KCH", "Pop", ".DCH"))):
            if "Migration" in line:
                closed, in_list = True, False
            else:
                fields = [f for f in line.split(",") if f]
                patches[fields[0]] = [number(fields[1]), number(fields[2]), {}]
                index.append(fields[0])
                in_list = True
        if "Pop. ALL" in line:
            break
    count = 0
    while "Pop." not in lines[i]:
        count += 1
        i += 1
    for _ in range(len(patches)):
        idx = int(re.split(r"[. ]+", lines[i].strip(". "))[1])
        i += 1
        k = 0
        while k < count:
            if len(lines[i]) > 1:
                patches[index[idx - 1]][2][start + k] = number(lines[i].lstrip(" ").split(" ")[0])
                k += 1
            i += 1
    return patches


def main(path, start, delim):
    patches = read_model(path, start)
    names = sorted(patches, key=lambda n: n.encode("latin-1"))
    out = ["Populations loaded: %d" % len(patches)]
    years = [y for n in names for y in patches[n][2]]
    for year in range(min(years), max(years) + 1) if years else []:
        row = str(year) + delim
        for j, name in enumerate(names):
            x, y, pops = patches[name]
            if year in pops:
                row += "%s:%s:%s" % (fmt(x), fmt(y), fmt(pops[year]))
                if j + 1 < len(names):
                    row += delim
        out.append(row)
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), sys.argv[3])
