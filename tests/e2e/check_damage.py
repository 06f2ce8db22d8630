#!/usr/bin/env python3
"""Damages generated model files of the program's layout in every way that once read as
a sound table, and checks that each face gives either the very table of the sound file
or a failure with a message: never another table with status 0.

The kinds of damage: a results line lost or doubled; the file cut short at many points;
a block header that names another patch (a repeated index); junk inside a number
("54x.8", a carriage return, a NUL, a decimal comma, a trailing sign); junk in a patch
line's coordinates and an empty patch name; a blank line inside "Pop. ALL" or a block;
line ends of a carriage return alone; every number written with a decimal comma.

    check_damage.py TERNWICK TERNWICKRANGE SOURCE_DIR   the two tools, every table
    check_damage.py --write DIR                          writes DIR/sound.mp and
        DIR/damaged/NNNN.mp, with DIR/labels.txt (one kind a line, in file order),
        for the packages' own tests to read
"""
import functools
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "..", "..", "bench", "generate_mp.py")


@functools.lru_cache(maxsize=None)
def sound_file(crlf=True):
    """The sound file's bytes, generated once."""
    command = [sys.executable, GENERATOR, "--layout", "--patches", "4", "--years", "5",
               "--names", "mixed", "--seed", "12"]
    return subprocess.run(command + (["--crlf"] if crlf else []), stdout=subprocess.PIPE,
                          check=True).stdout


def number_lines(lines, results):
    """The places of the results' lines of numbers: Pop. ALL, the blocks, the
    occupancy, local occupancy and replication lines."""
    places = []
    section = False
    for i in range(results, len(lines)):
        line = lines[i]
        words = line.split()
        if line.startswith((b"Pop.", b"Occupancy", b"Local Occupancy", b"Min.")):
            section = True
        elif line.startswith((b"Time to cross", b"-End")):
            section = False
        elif section and words:
            places.append(i)
    return places


def spoil(word, how):
    """`word` (bytes) with junk inside it, in one of the ways damage has been seen."""
    middle = max(1, len(word) // 2)
    if how == "letter":
        return word[:middle] + b"x" + word[middle:]
    if how == "cr":
        return word[:middle] + b"\r" + word[middle:]
    if how == "nul":
        return word[:middle] + b"\0" + word[middle:]
    if how == "comma":
        return word.replace(b".", b",") if b"." in word else word + b",5"
    return word + b"%"


def damaged_files(sound):
    """(kind, bytes) for every damaged copy of `sound`, a layout file with CR LF ends."""
    lines = sound.split(b"\r\n")[:-1]
    results = next(i for i, l in enumerate(lines) if l.startswith(b"Simulation results"))
    patch_lines = range(44, next(i for i, l in enumerate(lines) if l == b"Migration"))
    joined = lambda kept: b"".join(l + b"\r\n" for l in kept)
    cases = []

    def edit(kind, i, line):
        cases.append((kind, joined(lines[:i] + [line] + lines[i + 1:])))

    for i in range(results - 1, len(lines)):
        cases.append(("line %d lost" % (i + 1), joined(lines[:i] + lines[i + 1:])))
        cases.append(("line %d doubled" % (i + 1), joined(lines[:i + 1] + lines[i:])))
    for cut in range(0, len(sound) - 2, 7):
        cases.append(("cut after byte %d" % cut, sound[:cut]))

    headers = [i for i, l in enumerate(lines) if l.startswith(b"Pop. ") and l[5:].isdigit()]
    for i in headers:
        for index in range(0, len(headers) + 2):
            if b"Pop. %d" % index != lines[i]:
                edit("header line %d names patch %d" % (i + 1, index), i, b"Pop. %d" % index)
    for n, i in enumerate(number_lines(lines, results)):
        words = lines[i].split(b" ")
        spots = [k for k, w in enumerate(words) if w]
        k = spots[n % len(spots)]
        for how in ("letter", "cr", "nul", "comma", "sign"):
            edit("line %d word %d: %s" % (i + 1, k + 1, how), i,
                 b" ".join(words[:k] + [spoil(words[k], how)] + words[k + 1:]))
    for i in patch_lines:
        fields = lines[i].split(b",")
        # (A decimal comma in a coordinate makes two fields of one, each a sound number:
        # no reading of three fields can see it.)
        for field, how in ((1, "letter"), (2, "sign"), (1, "nul"), (2, "cr")):
            spoilt = fields[:field] + [spoil(fields[field], how)] + fields[field + 1:]
            edit("patch line %d field %d: %s" % (i + 1, field + 1, how), i, b",".join(spoilt))
        edit("patch line %d: empty name" % (i + 1), i, b",".join([b""] + fields[1:]))
    for i in [results + 3] + [h + 2 for h in headers]:
        for blank in (b"", b"   ", b"\r"):
            cases.append(("blank %r before line %d" % (blank, i + 1),
                          joined(lines[:i] + [blank] + lines[i:])))
    # The sections after the blocks, the "(pop mgmnt)" block and the patch lines' fields:
    # damage that once read as another table.
    def at(marker):
        return next(i for i, l in enumerate(lines) if l.startswith(marker))

    for marker, counts in ((b"Time to cross", True), (b"LocExtDur", False),
                           (b"Local Occupancy", False)):
        first = at(marker) + 1
        words = lines[first].split(b" ")
        spoilt = [b"-1", b"nan", b"inf"] + ([b"0.5"] if counts else [b"-7"])
        for word in spoilt:
            edit("%s: a number %s" % (marker.decode(), word.decode()), first,
                 b" ".join([word] + words[1:]))
        edit("%s: a line of one number" % marker.decode(), first, words[0])
    management = next(i for i, l in enumerate(lines) if l.endswith(b"(pop mgmnt)"))
    cases.append(("the (pop mgmnt) block deleted",
                  joined(lines[:management] + lines[management + 4:])))
    for offset in (1, 2):
        for value in (b"-5", b"inf", b"nan", b"0x10", b"1e400"):
            edit("threshold %d: %s" % (offset, value.decode()), management + offset, value)
    for i in patch_lines:
        fields = lines[i].split(b",")
        edit("patch line %d: field 5 lost" % (i + 1), i, b",".join(fields[:4] + fields[5:]))
        edit("patch line %d: a field added" % (i + 1), i, b",".join(fields[:6] + [b"7"] +
                                                                      fields[6:]))
        edit("patch line %d: True" % (i + 1), i, b",".join(fields[:13] + [b"True"] +
                                                            fields[14:]))
    cases.append(("line ends of CR alone", sound.replace(b"\r\n", b"\r")))
    commas = lines[:results] + [l.replace(b".", b",") if not l.startswith(b"Pop.") else l
                                for l in lines[results:]]
    cases.append(("decimal commas throughout the results", joined(commas)))
    return cases


def write(folder):
    os.makedirs(os.path.join(folder, "damaged"), exist_ok=True)
    with open(os.path.join(folder, "sound.mp"), "wb") as f:
        f.write(sound_file())
    cases = damaged_files(sound_file())
    with open(os.path.join(folder, "labels.txt"), "w") as labels:
        for n, (kind, text) in enumerate(cases):
            with open(os.path.join(folder, "damaged", "%04d.mp" % n), "wb") as f:
                f.write(text)
            labels.write(kind.replace("\n", " ") + "\n")


def check_tools(ternwick, ternwick_range):
    # Each face of the command line: the year table, and the patch, totals and about
    # tables of TernwickRange.
    commands = [[ternwick, None, "2000", ","]] + [
        [ternwick_range, option, None, "2000"]
        for option in ("--patches", "--totals", "--about", "--risk", "--quasi-extinction",
                       "--patch-summary", "--patch-list", "--replications")]

    def run(command, path):
        command = [path if part is None else part for part in command]
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        return done.returncode, done.stdout, done.stderr

    failures = []
    with tempfile.TemporaryDirectory() as work:
        # Every file is called model.mp in a folder of its own; the tables that name the
        # file compare with its folder taken out.
        def place(folder, text):
            os.mkdir(os.path.join(work, folder))
            path = os.path.join(work, folder, "model.mp")
            with open(path, "wb") as f:
                f.write(text)
            return path

        def tables(path):
            for command in commands:
                status, out, err = run(command, path)
                yield command, status, out.replace(os.path.dirname(path).encode(), b"DIR"), err

        wants = []
        for _, status, want, err in tables(place("sound", sound_file())):
            assert status == 0 and not err, err
            wants.append(want)
        cases = damaged_files(sound_file())

        def check(numbered):
            n, (kind, text) = numbered
            found = []
            for (command, status, out, err), want in zip(tables(place("%04d" % n, text)), wants):
                name = os.path.basename(command[0]) + " " + (command[1] or "")
                if status == 0 and out != want:
                    found.append("%s: %s: another table with status 0:\n%s" %
                                 (kind, name, out.decode(errors="replace")))
                elif status == 1 and (out or not err):
                    found.append("%s: %s: status 1 with output %r, message %r" %
                                 (kind, name, out, err))
                elif status not in (0, 1):
                    found.append("%s: %s: status %d" % (kind, name, status))
            return found

        with ThreadPoolExecutor(max(2, os.cpu_count() or 1)) as pool:
            for found in pool.map(check, enumerate(cases)):
                for failure in found:
                    print("FAIL: " + failure)
                failures += found
    print("%d damaged files checked in %d tables each" % (len(cases), len(commands)))
    return failures


def check_byte_order_mark(ternwick, ternwick_range):
    """A file that begins with a UTF-8 byte-order mark reads as it would without one, in
    every table, with a note; an empty title is an empty text, not a missing one."""
    failures = []
    options = [None, "--patches", "--totals", "--about", "--risk", "--quasi-extinction",
               "--patch-summary", "--patch-list", "--settings", "--replications"]
    with tempfile.TemporaryDirectory() as work:
        plain, marked = os.path.join(work, "plain"), os.path.join(work, "marked")
        for folder, text in ((plain, sound_file()), (marked, b"\xef\xbb\xbf" + sound_file())):
            os.mkdir(folder)
            with open(os.path.join(folder, "model.mp"), "wb") as f:
                f.write(text)
        for option in options:
            runs = []
            for folder in (plain, marked):
                command = [ternwick_range] + ([option] if option else []) + [
                    os.path.join(folder, "model.mp"), "2000"]
                done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                runs.append((done.returncode, done.stdout.replace(folder.encode(), b"DIR"),
                             done.stderr))
            if runs[0][:2] != runs[1][:2] or runs[1][0] != 0 or \
                    b"byte-order mark" not in runs[1][2]:
                failures.append("byte-order mark: %s: %r" % (option, runs[1]))
        done = subprocess.run([ternwick, os.path.join(marked, "model.mp"), "2000", ","],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        want = subprocess.run([ternwick, os.path.join(plain, "model.mp"), "2000", ","],
                              stdout=subprocess.PIPE).stdout
        if done.stdout != want or b"byte-order mark" not in done.stderr:
            failures.append("byte-order mark: Ternwick: %r" % done.stderr)
        untitled = os.path.join(work, "untitled.mp")
        lines = sound_file().split(b"\r\n")
        with open(untitled, "wb") as f:
            f.write(b"\r\n".join(lines[:1] + [b""] + lines[2:]))
        about = subprocess.run([ternwick_range, "--about", untitled, "2000"],
                               stdout=subprocess.PIPE).stdout.decode().splitlines()
        title = about[1].split(",")[about[0].split(",").index("title")]
        if title != "":
            failures.append("an empty title reads as %r" % title)
    for failure in failures:
        print("FAIL: " + failure)
    print("byte-order mark and empty title checked")
    return failures


def check_special_files(ternwick, ternwick_range):
    """Pictures never replace what is not a regular file; many files refuse a pipe at
    once; the single-file tools still read one; a refused thread is said."""
    failures = []

    def expect(label, ok, done):
        if not ok:
            failures.append(label)
            print("FAIL: %s: status %d, output %r, message %r" %
                  (label, done.returncode, done.stdout[:200], done.stderr[:300]))

    def run(*args, timeout=60, **kwargs):
        return subprocess.run(list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=timeout, **kwargs)

    with tempfile.TemporaryDirectory() as work:
        model = os.path.join(work, "model.mp")
        with open(model, "wb") as f:
            f.write(sound_file())
        want = run(ternwick_range, model, "2000").stdout
        fifo = os.path.join(work, "pipe")
        os.mkfifo(fifo)
        folder = os.path.join(work, "folder")
        os.mkdir(folder)
        to_fifo = os.path.join(work, "to-pipe.svg")
        os.symlink(fifo, to_fifo)
        for option in ("--svg", "--html"):
            for target in (fifo, folder, to_fifo):
                done = run(ternwick_range, model, "2000", option, target)
                expect("%s %s refused" % (option, target),
                       done.returncode == 1 and not done.stdout and
                       b"is not a regular file" in done.stderr, done)
        if not (os.path.islink(to_fifo) and os.path.exists(fifo) and os.path.isdir(folder)):
            failures.append("a refused picture target was changed")
        # A link to a regular file stays a link; the picture goes where it points.
        picture = os.path.join(work, "picture.svg")
        with open(picture, "w") as f:
            f.write("old")
        link = os.path.join(work, "link.svg")
        os.symlink(picture, link)
        done = run(ternwick_range, model, "2000", "--svg", link)
        expect("--svg through a link", done.returncode == 0 and os.path.islink(link) and
               "<svg" in open(picture).read(200), done)
        done = run(ternwick_range, model, "2000", "--svg", picture, "--html",
                   os.path.join(work, ".", "picture.svg"))
        expect("--svg and --html on one file", done.returncode == 1 and
               b"name the same file" in done.stderr, done)

        # One pipe among many files: refused at once, the others read.
        for extra in ([], ["--fail-fast"]):
            done = run(ternwick_range, *extra, "--start-year", "2000", model, fifo, model,
                       timeout=30)
            expect("a pipe among many files %s" % extra, done.returncode == 1 and
                   (fifo + " is not a regular file").encode() in done.stderr, done)
        # The single-file tools read a pipe, as from <(zcat model.mp.gz).
        for tool, args in ((ternwick, ["2000", ","]), (ternwick_range, ["2000"])):
            done = run(tool, "/dev/stdin", *args, input=sound_file())
            sound = run(tool, model, *args)
            expect("%s reads a pipe" % tool, done.returncode == 0 and
                   done.stdout == sound.stdout, done)

        # Threads that the system refuses: a small address space with large stacks.
        limits = "ulimit -s 1000000 && ulimit -v 600000 && exec \"$@\""
        probe = run("sh", "-c", limits, "sh", ternwick_range, "--version")
        if probe.returncode != 0:
            print("skipped: the thread check, since %s does not start in a small address space "
                  "(a sanitizer build)" % os.path.basename(ternwick_range))
        else:
            done = run("sh", "-c", limits, "sh", ternwick_range, "--jobs", "2",
                       "--start-year", "2000", model, model)
            expect("threads refused", done.returncode == 1 and
                   b"Cannot start 2 reading threads: " in done.stderr, done)

        # The devices themselves, in a private mount namespace with its own /dev.
        script = ("mount -t tmpfs none /dev && mknod -m 666 /dev/null c 1 3 && "
                  "mknod -m 666 /dev/full c 1 7 && ln -s /proc/self/fd/1 /dev/stdout && "
                  "echo ready && "
                  "for t in /dev/null /dev/full /dev/stdout; do "
                  "\"$1\" \"$2\" 2000 --svg $t >/dev/null 2>>/dev/full; echo $? $t; done; "
                  "test -c /dev/null && test -c /dev/full && test -L /dev/stdout && echo kept")
        done = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c", script,
                               "sh", ternwick_range, model], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60) \
            if shutil.which("unshare") else None
        if done is None or not done.stdout.startswith(b"ready\n"):
            print("skipped: /dev as a picture target, since no private mount namespace can be "
                  "made here (unshare -m needs root)")
        else:
            expect("/dev targets refused and kept",
                   done.stdout.split(b"\n")[:5] == [b"ready", b"1 /dev/null", b"1 /dev/full",
                                                    b"1 /dev/stdout", b"kept"], done)
        if want == b"":
            failures.append("the sound file gave no table")
    print("special files checked")
    return failures


def main():
    if sys.argv[1:2] == ["--write"]:
        write(sys.argv[2])
        return
    ternwick, ternwick_range = sys.argv[1:3]
    failures = check_tools(ternwick, ternwick_range) + \
        check_byte_order_mark(ternwick, ternwick_range) + \
        check_special_files(ternwick, ternwick_range)
    if failures:
        print("%d failure(s)" % len(failures))
        sys.exit(1)
    print("no damaged file gave a wrong table")


if __name__ == "__main__":
    main()
