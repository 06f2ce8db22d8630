#!/usr/bin/env python3
"""Keeps every documented column list equal to the tables' declarations, which
`TernwickRange --columns` prints. It writes the column lists of the README (between
the `<!-- columns: begin -->` and `<!-- columns: end -->` lines) and of the R help
(the roxygen templates in r/man-roxygen, which `roxygen2::roxygenise()` turns into
r/man), and checks them, the R help pages and the CSV headers the README shows:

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
README = os.path.join(ROOT, "README.md")
TEMPLATES = os.path.join(ROOT, "r", "man-roxygen")
MAN = os.path.join(ROOT, "r", "man")
BEGIN, END = "<!-- columns: begin -->", "<!-- columns: end -->"
# The tables of the R functions, and where each table's rows come from.
R_TABLES = {"long": "read_mp", "totals": "mp_totals", "about": "mp_about",
            "patch-list": "mp_patches", "metrics": "range_metrics", "risk": "mp_risk",
            "quasi-extinction": "mp_quasi_extinction", "patch-summary": "mp_patch_summary",
            "settings": "mp_settings", "replications": "mp_replications"}
SOURCES = {"metrics": "`TernwickRange`, R and Python `range_metrics()`",
           "patches": "`TernwickRange --patches`",
           "long": "R and Python `read_mp()`",
           "totals": "`TernwickRange --totals`, R and Python `mp_totals()`",
           "about": "`TernwickRange --about`, R and Python `mp_about()`",
           "patch-list": "`TernwickRange --patch-list`, R and Python `mp_patches()`",
           "settings": "`TernwickRange --settings`, R and Python `mp_settings()`",
           "long-inputs": "R and Python `read_mp(inputs = TRUE)`",
           "risk": "`TernwickRange --risk`, R and Python `mp_risk()`",
           "quasi-extinction": "`TernwickRange --quasi-extinction`, R and Python "
                               "`mp_quasi_extinction()`",
           "patch-summary": "`TernwickRange --patch-summary`, R and Python `mp_patch_summary()`",
           "across-files": "`TernwickRange --across-files`, led by the key columns of the "
                           "table summarised",
           "replications": "`TernwickRange --replications`, R and Python `mp_replications()`"}


def catalog(tool):
    text = subprocess.run([tool, "--columns", "--format", "json"], check=True,
                          capture_output=True, text=True).stdout
    tables = {}
    for column in json.loads(text):
        tables.setdefault(column["table"], []).append(column)
    return tables


def kind(column):
    return column["type"] + (", " + column["unit"] if column["unit"] else "")


def readme_section(tables):
    lines = [BEGIN, ""]
    for name, columns in tables.items():
        lines += [f"`{name}`, from {SOURCES[name]}:", "", "| column | type | unit | meaning |",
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
    problems = []

    with open(README, encoding="utf-8") as f:
        readme = f.read()
    if readme.count(BEGIN) != 1 or readme.count(END) != 1:
        sys.exit(f"README.md needs one {BEGIN} and one {END} line")
    old = readme[readme.index(BEGIN):readme.index(END) + len(END)]
    new = readme_section(tables)
    if old != new:
        if args.write:
            readme = readme.replace(old, new)
            with open(README, "w", encoding="utf-8") as f:
                f.write(readme)
        else:
            problems.append(diff("README.md", new, old))
    # Every CSV header the README shows is a table's, with or without the file column.
    headers = {",".join(shown(columns)) for columns in tables.values()}
    headers |= {"file," + h for h in headers}
    for number, line in enumerate(readme.splitlines(), 1):
        if re.fullmatch(r"(file,)?(year|patch),[a-z_0-9,]+", line) and line not in headers:
            problems.append(f"README.md line {number}: the header {line} is no table's\n")

    for name, function in R_TABLES.items():
        path = os.path.join(TEMPLATES, f"columns-{name}.R")
        want = template(name, tables[name])
        got = open(path, encoding="utf-8").read() if os.path.exists(path) else ""
        if got != want:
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
                            "table's; run roxygen2::roxygenise() in r/ after --write\n")

    if problems:
        sys.stdout.write("".join(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
