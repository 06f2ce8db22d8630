#!/usr/bin/env python3
"""Every table of the command line on every real model file of the corpus, and the
digest of what they print.

    check_corpus.py TERNWICK_RANGE TERNWICK TERNWICK_EDIT CORPUS DIGEST [--update | --quick]

CORPUS is a folder of real model files (the project's is ../shared/realmp beside the
checkout); they are read where they are, never copied. For each file:
  - every table that --tables lists (and the yearly metrics) gives status 0; a file saved
    before it was run says so in a note for the tables made from results;
  - the tables without years read the file alone, without a start year, as with one;
  - Ternwick prints its table, TernwickEdit without an edit writes the same bytes, and
    --strip-results writes a model that reads back with the same inputs and no results;
  - --status says whether the file ran.
DIGEST holds one SHA-256 a file and table of what the command line printed: a change
that alters any value read from a real file fails here, and --update writes the digest
anew (its commit says why).

--quick, for the sanitizer builds, where a process costs a good part of a second: every
table once over all the files (TernwickRange --start-year), Ternwick and TernwickEdit
without an edit on each file, and no digest.

Exit status 77 (skipped) when CORPUS does not exist, as in a user's clone.
"""
import concurrent.futures
import csv
import hashlib
import io
import os
import shutil
import subprocess
import sys
import tempfile
import time

START = "2000"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def run(args, cwd):
    done = subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=dict(os.environ, LC_ALL="C"))
    return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")


def tables(ternwick_range):
    """(name, option) of every table the command line writes, the metrics first."""
    status, out, err = run([ternwick_range, "--tables"], None)
    if status != 0:
        fail("--tables: " + err)
    listed = [("metrics", None)]
    for row in csv.DictReader(io.StringIO(out.decode("utf-8"))):
        if row["option"].startswith("--"):
            listed.append((row["table"], row["option"]))
    return listed


def tables_with_years(ternwick_range):
    """The tables that --columns shows with a column of years: they need a start year."""
    status, out, err = run([ternwick_range, "--columns"], None)
    if status != 0:
        fail("--columns: " + err)
    return {r["table"] for r in csv.DictReader(io.StringIO(out.decode("utf-8")))
            if r["unit"] == "year"}


def check_file(name, tools, listed, with_years, work):
    """The digests of `name`'s tables, after every check of the file."""
    ternwick_range, ternwick, ternwick_edit, corpus = tools
    digests = {}
    status, out, err = run([ternwick_range, "--status", name], corpus)
    if status != 0:
        fail("%s: --status status %d: %s" % (name, status, err))
    row = next(csv.DictReader(io.StringIO(out.decode("utf-8"))))
    ran = row["results"] == "TRUE"
    if ran and row["complete"] != "TRUE":
        fail("%s: --status says its results are not complete: %s" % (name, row["fault"]))
    digests["status"] = hashlib.sha256(out).hexdigest()
    for table, option in listed:
        if table == "status":
            continue
        args = [ternwick_range] + ([option] if option else []) + [name, START]
        status, out, err = run(args, corpus)
        if status != 0:
            fail("%s: %s status %d: %s" % (name, " ".join(args[1:]), status, err.strip()))
        if "holds no simulation results" in err and table not in ("about", "status") and (
                out.count(b"\n") > 1):
            fail("%s: %s gives rows for a file without results" % (name, table))
        digests[table] = hashlib.sha256(out).hexdigest()
        # A table without years takes the file alone; so does the about record of a file
        # without results, while one with results asks for its start year.
        if option and (table not in with_years or table == "about"):
            status, alone, err = run([ternwick_range, option, name], corpus)
            if table not in with_years and (status != 0 or alone != out):
                fail("%s: %s without a start year: status %d, %s" % (name, option, status,
                                                                     err.strip()))
            if table == "about" and (status == 0) == ran:
                fail("%s: --about without a start year: status %d, %s" % (name, status,
                                                                          err.strip()))
    status, out, err = run([ternwick, name, START, ","], corpus)
    if status != 0 or not out.startswith(b"Populations loaded: "):
        fail("%s: Ternwick status %d: %s" % (name, status, err.strip()))
    digests["Ternwick"] = hashlib.sha256(out).hexdigest()

    same = os.path.join(work, "same.mp")
    status, out, err = run([ternwick_edit, name, "-o", same], corpus)
    with open(os.path.join(corpus, name), "rb") as f:
        original = f.read()
    with open(same, "rb") as f:
        written = f.read()
    if status != 0 or written != original:
        fail("%s: TernwickEdit without an edit: status %d, %s, %s" % (
            name, status, "the same bytes" if written == original else "other bytes", err))
    stripped = os.path.join(work, "stripped.mp")
    status, out, err = run([ternwick_edit, "--strip-results", name, "-o", stripped], corpus)
    if status != 0:
        fail("%s: --strip-results status %d: %s" % (name, status, err.strip()))
    for option in ("--patch-list", "--matrices", "--stages", "--settings"):
        want = run([ternwick_range, option, os.path.join(corpus, name)], corpus)[1]
        status, got, err = run([ternwick_range, option, stripped], corpus)
        if status != 0 or got != want:
            fail("%s: %s of the stripped model differs: %s" % (name, option, err.strip()))
    status, out, err = run([ternwick_range, "--status", stripped], corpus)
    if status != 0 or next(csv.DictReader(io.StringIO(out.decode("utf-8"))))["results"] != "FALSE":
        fail("%s: the stripped model still holds results: %r" % (name, out))
    return name, ran, digests


def quick(names, tools, listed):
    """Every table over all the files at once; Ternwick and the editor on each file."""
    ternwick_range, ternwick, ternwick_edit, corpus = tools
    for table, option in listed:
        args = [ternwick_range] + ([option] if option else []) + ["--start-year", START] + names
        status, out, err = run(args, corpus)
        if status != 0:
            fail("%s over the corpus: status %d: %s" % (table, status, err.strip()[-2000:]))
    work = tempfile.mkdtemp(prefix="ternwick-corpus-")
    try:
        for name in names:
            status, out, err = run([ternwick, name, START, ","], corpus)
            if status != 0:
                fail("%s: Ternwick status %d: %s" % (name, status, err.strip()))
            same = os.path.join(work, "same.mp")
            status, out, err = run([ternwick_edit, name, "-o", same], corpus)
            with open(os.path.join(corpus, name), "rb") as a, open(same, "rb") as b:
                if status != 0 or a.read() != b.read():
                    fail("%s: TernwickEdit without an edit: status %d, %s" % (name, status, err))
            # The next file's copy is a new file: a model is never replaced unasked.
            os.remove(same)
    finally:
        shutil.rmtree(work)


def main():
    flags = {"--update", "--quick"}
    arguments = [a for a in sys.argv[1:] if a not in flags]
    update = "--update" in sys.argv[1:]
    if len(arguments) != 5:
        sys.exit(__doc__)
    ternwick_range, ternwick, ternwick_edit = (os.path.abspath(a) for a in arguments[:3])
    corpus, digest_path = arguments[3:]
    if not os.path.isdir(corpus):
        print("skipped: the corpus of real model files %s does not exist (it stands beside "
              "the project's own checkout, not in a clone)" % corpus)
        sys.exit(77)
    corpus = os.path.abspath(corpus)
    names = sorted(n for n in os.listdir(corpus) if n.lower().endswith(".mp"))
    if not names:
        fail("%s holds no model files" % corpus)
    listed = tables(ternwick_range)
    with_years = tables_with_years(ternwick_range)
    tools = (ternwick_range, ternwick, ternwick_edit, corpus)
    started = time.monotonic()
    if "--quick" in sys.argv[1:]:
        quick(names, tools, listed)
        print("%d files, %d tables over all of them at once, Ternwick and the editor on each: "
              "every one read, in %.0f s" % (len(names), len(listed),
                                              time.monotonic() - started))
        return
    work = tempfile.mkdtemp(prefix="ternwick-corpus-")
    results = []
    try:
        def one(name):
            folder = os.path.join(work, "%d" % names.index(name))
            os.mkdir(folder)
            return check_file(name, tools, listed, with_years, folder)
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
            results = list(pool.map(one, names))
    finally:
        shutil.rmtree(work)
    rows = [(name, table, digests[table]) for name, _, digests in results
            for table in sorted(digests)]
    text = "file,table,sha256\n" + "".join("%s,%s,%s\n" % row for row in rows)
    ran = sum(1 for _, r, _ in results if r)
    print("%d files (%d with results, %d saved before a run), %d tables each: every table "
          "read, in %.0f s" % (len(results), ran, len(results) - ran, len(listed) + 1,
                               time.monotonic() - started))
    if update:
        with open(digest_path, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        print("wrote %s" % digest_path)
        return
    try:
        with open(digest_path, encoding="utf-8") as f:
            committed = f.read()
    except FileNotFoundError:
        fail("no digest %s: write it with --update" % digest_path)
    want = {(r["file"], r["table"]): r["sha256"] for r in csv.DictReader(io.StringIO(committed))}
    got = {(name, table): digest for name, table, digest in rows}
    changed = sorted(k for k in got.keys() | want.keys() if got.get(k) != want.get(k))
    if changed:
        for name, table in changed[:40]:
            print("changed: %s of %s" % (table, name))
        fail("%d tables of real files print other values than the digest holds: if the change "
             "is meant, run this with --update and say why in the commit" % len(changed))
    print("the digest of %d tables matches" % len(rows))


if __name__ == "__main__":
    main()
