#!/usr/bin/env python3
"""Keeps every documented column list equal to the tables' declarations, which
`TernwickRange --columns` prints. It writes the column lists of the documentation
(between the `<!-- columns: begin -->` and `<!-- columns: end -->` lines, in one page of
docs/), its options that ask for a table (between `<!-- tables: begin -->` and
`<!-- tables: end -->`), both
from the tables' declarations (`TernwickRange --columns` and `--tables`), and of the R help
of the functions written by hand (the roxygen templates in r/man-roxygen, which
`roxygen2::roxygenise()` turns into r/man; tools/faces.py writes the other functions'
pages itself), and checks them, every R help page's columns and the CSV headers that the
README and docs/ show:

    tools/column_docs.py TERNWICKRANGE            # check; status 1 and a diff if any differs
    tools/column_docs.py TERNWICKRANGE --write    # rewrite the README section and templates

The Python docstrings take their column lists from the library when the package loads.
"""
import argparse
import difflib
import json
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PAGES = [os.path.join(ROOT, "README.md")] + sorted(
    os.path.join(ROOT, "docs", name) for name in os.listdir(os.path.join(ROOT, "docs"))
    if name.endswith(".md"))
TEMPLATES = os.path.join(ROOT, "r", "man-roxygen")
MAN = os.path.join(ROOT, "r", "man")
BEGIN, END = "<!-- columns: begin -->", "<!-- columns: end -->"
TABLES_BEGIN, TABLES_END = "<!-- tables: begin -->", "<!-- tables: end -->"


def tables_of(tool):
    """Every table as the catalog declares it: option, function, keys, meaning."""
    text = subprocess.run([tool, "--tables", "--format", "json"], check=True,
                          capture_output=True, text=True).stdout
    return {t["table"]: t for t in json.loads(text)}


def source(table, tables):
    """Where a table's rows come from, for the README: its option and its function."""
    t = tables[table]
    faces = []
    if t["option"]:
        faces.append(f"`TernwickRange {t['option']}`")
    elif table == "metrics":
        faces.append("`TernwickRange`")
    if t["function"]:
        faces.append(f"R and Python `{t['function']}()`")
    if table == "long-inputs":
        faces.append("R and Python `read_mp(inputs = TRUE)`")
    if table == "across-files":
        return ("`TernwickRange --across-files`, R `mp_across_files()` and Python "
                "`across_files()`, led by the key columns of the table summarised")
    return ", ".join(faces)


def options_section(tables):
    """The README's rows of the options that ask for a table."""
    lines = [TABLES_BEGIN, "", "| option | table | what it writes |", "|---|---|---|"]
    for name, t in tables.items():
        if t["option"]:
            lines.append(f"| `{t['option']}` | `{name}` | {t['help']} |")
    lines += ["", TABLES_END]
    return "\n".join(lines)


def catalog(tool):
    text = subprocess.run([tool, "--columns", "--format", "json"], check=True,
                          capture_output=True, text=True).stdout
    tables = {}
    for column in json.loads(text):
        tables.setdefault(column["table"], []).append(column)
    return tables


def kind(column):
    return column["type"] + (", " + column["unit"] if column["unit"] else "")


def readme_section(tables, declared):
    lines = [BEGIN, ""]
    for name, columns in tables.items():
        lines += [f"`{name}`, from {source(name, declared)}:", "",
                  "| column | type | unit | meaning |",
                  "|---|---|---|---|"]
        for c in columns:
            lines.append(f"| `{c['column']}` | {c['type']} | {c['unit']} | {c['meaning']} |")
        lines.append("")
    lines.append(END)
    return "\n".join(lines)


def template(name, columns):
    lines = ["#' @section Columns:",
             f"#' The columns of the `{name}` table, as [mp_columns()] gives them:",
             "#' \\describe{"]
    for c in columns:
        lines.append(f"#'   \\item{{`{c['column']}`}}{{{kind(c)}: {c['meaning']}}}")
    lines += ["#' }", ""]
    return "\n".join(lines)


def rd_items(text):
    """The (name, description) items of the Columns section of an Rd page, with \\code{x}
    written back as `x` and \\% as %, and the table the section names; None without the
    section."""
    start = text.find("\\section{Columns}{")
    if start < 0:
        return None
    section = text[start:]
    table = re.search(r"The columns of the \\code\{([^}]*)\} table", section)
    items = re.findall(r"\\item\{\\code\{([^}]*)\}\}\{(.*)\}\s*$", section, re.M)
    plain = [(n, re.sub(r"\\code\{([^}]*)\}", r"`\1`", d).replace("\\%", "%"))
             for n, d in items]
    return (table.group(1) if table else None), plain


def shown(columns):
    """The names of the columns as the default settings make them: one x_qNN column a
    default quantile, and no along_qNN (no bearing is given by default)."""
    names = []
    for c in columns:
        if "NN" not in c["column"]:
            names.append(c["column"])
        elif not c["column"].startswith("along_"):
            names += [c["column"].replace("NN", digits) for digits in ("05", "50", "95")]
    return names


def diff(name, want, got):
    return "".join(difflib.unified_diff(got.splitlines(True), want.splitlines(True),
                                        name + " (as written)", name + " (as declared)"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("tool")
    parser.add_argument("--write", action="store_true")
    args = parser.parse_args()
    tables = catalog(args.tool)
    declared = tables_of(args.tool)
    # The tables of the R functions made by hand or by roxygen: every function of the
    # catalog, but read_mp's long table with its inputs.
    r_tables = {name: t["function"] for name, t in declared.items() if t["function"]}
    problems = []

    texts = {}
    for page in PAGES:
        with open(page, encoding="utf-8") as f:
            texts[page] = f.read()
    for begin, end, new in ((BEGIN, END, readme_section(tables, declared)),
                             (TABLES_BEGIN, TABLES_END, options_section(declared))):
        holders = [p for p, t in texts.items() if t.count(begin) == 1 and t.count(end) == 1]
        if len(holders) != 1 or sum(t.count(begin) for t in texts.values()) != 1:
            sys.exit(f"one page of the documentation needs one {begin} and one {end} line")
        page = holders[0]
        text = texts[page]
        old = text[text.index(begin):text.index(end) + len(end)]
        if old != new:
            if args.write:
                texts[page] = text.replace(old, new)
                with open(page, "w", encoding="utf-8") as f:
                    f.write(texts[page])
            else:
                problems.append(diff(os.path.relpath(page, ROOT), new, old))
    # Every CSV header the documentation shows is a table's, with or without the file
    # column.
    headers = {",".join(shown(columns)) for columns in tables.values()}
    headers |= {"file," + h for h in headers}
    for page, text in texts.items():
        for number, line in enumerate(text.splitlines(), 1):
            if re.fullmatch(r"(file,)?(year|patch),[a-z_0-9,]+", line) and line not in headers:
                problems.append(f"{os.path.relpath(page, ROOT)} line {number}: the header "
                                f"{line} is no table's\n")

    with open(os.path.join(ROOT, "r", "R", "ternwick.R"), encoding="utf-8") as f:
        by_hand = set(re.findall(r"^([a-z_.]+) <- function", f.read(), re.M))
    for name, function in r_tables.items():
        path = os.path.join(TEMPLATES, f"columns-{name}.R")
        if function not in by_hand:
            path = None
        want = template(name, tables[name])
        got = open(path, encoding="utf-8").read() if path and os.path.exists(path) else ""
        if path and got != want:
            if args.write:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(want)
            else:
                problems.append(diff(os.path.relpath(path, ROOT), want, got))
        rd = os.path.join(MAN, function + ".Rd")
        found = rd_items(open(rd, encoding="utf-8").read()) if os.path.exists(rd) else None
        expected = (name, [(c["column"], f"{kind(c)}: {c['meaning']}") for c in tables[name]])
        if found != expected:
            problems.append(f"r/man/{function}.Rd: its Columns section is not the `{name}` "
                            "table's; run tools/faces.py --write and roxygen2::roxygenise() "
                            "in r/ after --write\n")

    if problems:
        sys.stdout.write("".join(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
