#!/usr/bin/env python3
"""Writes a study of generated model files for the R package's stress test: about half
sound (with and without results, LF and CR LF, a few patches to a few dozen), the rest
damaged in the sections after the patch blocks, the "(pop mgmnt)" block, the patch lines
and the setting lines, in the ways that damaged real files have shown.

    stress_files.py OUTDIR COUNT [SEED]

OUTDIR/NNNNN.mp are the files and OUTDIR/labels.txt names each one's damage ("sound"
for none), one a line in file order.
"""
import os
import random
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "..", "..", "bench", "generate_mp.py")

SECTIONS = (b"Time to cross", b"LocExtDur", b"Local Occupancy", b"Occupancy",
            b"Min.  Max.  Ter.")


def sound(rng, seed):
    """The bytes of one generated file and whether its lines end in CR LF."""
    crlf = rng.random() < 0.3
    command = [sys.executable, GENERATOR, "--layout", "--seed", str(seed),
               "--patches", str(rng.randint(1, 12)), "--years", str(rng.randint(3, 40)),
               "--replications", str(rng.randint(1, 60)),
               "--threshold", rng.choice(["0", "20", "150.5"]),
               "--step", str(rng.randint(1, 4)), "--names", rng.choice(["sites", "mixed"])]
    if crlf:
        command.append("--crlf")
    if rng.random() < 0.1:
        command.append("--no-results")
    return subprocess.run(command, stdout=subprocess.PIPE, check=True).stdout, crlf


def section_lines(lines, header):
    """The indices of the number lines after `header`, up to the next word line."""
    try:
        start = next(i for i, l in enumerate(lines) if l.startswith(header))
    except StopIteration:
        return []
    found = []
    for i in range(start + 1, len(lines)):
        words = lines[i].split()
        if not words or not (words[0][:1].isdigit() or words[0][:1] in b"-."):
            break
        found.append(i)
    return found


def damage(rng, lines):
    """A damaged copy of `lines` and the kind of damage; None where the kind does not
    fit the file (no such section)."""
    kind = rng.choice(["count", "cut", "double", "remove", "header", "threshold",
                       "patch", "setting", "replications"])
    if kind == "header":
        marker = rng.choice(SECTIONS + (b"Simulation results", b"Pop. ALL"))
        kept = [l for l in lines if not l.startswith(marker)]
        return (kept, "header " + marker.decode()) if len(kept) < len(lines) else None
    if kind == "threshold":
        at = next((i for i, l in enumerate(lines) if l.rstrip().endswith(b"(pop mgmnt)")), None)
        if at is None:
            return None
        value = rng.choice([b"nan", b"inf", b"-5", b"0x10", b"1e400", b"", b"1,5"])
        which = rng.randint(1, 3)
        if at + which >= len(lines):
            return None
        return lines[:at + which] + [value] + lines[at + which + 1:], "threshold"
    if kind == "patch":
        first = 44
        end = next((i for i, l in enumerate(lines) if l == b"Migration"), None)
        if end is None or end <= first:
            return None
        i = rng.randrange(first, end)
        fields = lines[i].split(b",")
        how = rng.choice(["drop", "add", "true", "k"])
        if how == "drop":
            del fields[rng.randrange(3, len(fields))]
        elif how == "add":
            fields.insert(rng.randrange(3, len(fields)), b"7")
        elif how == "true":
            fields[13] = b"True"
        else:
            fields[6] = rng.choice([b"nan", b"-3", b"x"])
        return lines[:i] + [b",".join(fields)] + lines[i + 1:], "patch " + how
    if kind == "setting":
        i = rng.randrange(6, 44)
        return lines[:i] + [rng.choice([b"nan", b"-1", b"", b"1.5"])] + lines[i + 1:], "setting"
    if kind == "replications":
        at = next((i for i, l in enumerate(lines) if l.endswith(b"replications")), None)
        if at is None:
            return None
        return lines[:at] + [rng.choice([b"-3 replications", b"2.5 replications",
                                         b"nan replications"])] + lines[at + 1:], kind
    places = section_lines(lines, rng.choice(SECTIONS))
    if not places:
        return None
    i = rng.choice(places)
    words = lines[i].split()
    if kind == "count":
        words[rng.randrange(len(words))] = rng.choice([b"-1", b"0.5", b"nan", b"-7", b"inf"])
        return lines[:i] + [b" ".join(words)] + lines[i + 1:], "count"
    if kind == "cut":
        return lines[:i] + [words[0]] + lines[i + 1:], "cut"
    if kind == "double":
        return lines[:i + 1] + [lines[i]] + lines[i + 1:], "double"
    return lines[:i] + lines[i + 1:], "remove"


def main():
    out, count = sys.argv[1], int(sys.argv[2])
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 36)
    os.makedirs(out, exist_ok=True)
    # A few sound files, each the source of many damaged copies, keep generating cheap.
    sources = [sound(rng, seed) for seed in range(max(4, count // 40))]
    labels = []
    for n in range(count):
        text, crlf = rng.choice(sources)
        end = b"\r\n" if crlf else b"\n"
        label = "sound"
        if n % 2 == 1:
            lines = text.split(end)
            damaged = None
            while damaged is None:
                damaged = damage(rng, lines)
            text, label = end.join(damaged[0]), damaged[1]
        with open(os.path.join(out, "%05d.mp" % n), "wb") as f:
            f.write(text)
        labels.append(label)
    with open(os.path.join(out, "labels.txt"), "w") as f:
        f.write("\n".join(labels) + "\n")


if __name__ == "__main__":
    main()
