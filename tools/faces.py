#!/usr/bin/env python3
"""Makes the R package's function of every table of the catalog that has none written
by hand in r/R/ternwick.R, from the tables' declarations (`TernwickRange --tables`):
its arguments, its help's title and text, and its columns' template. They go into
r/R/tables.R, which this writes and the test command checks:

    tools/faces.py TERNWICKRANGE            # check; status 1 and a diff if r/R/tables.R differs
    tools/faces.py TERNWICKRANGE --write    # rewrite r/R/tables.R

After --write, `tools/column_docs.py TERNWICKRANGE --write` writes the columns'
templates and `roxygen2::roxygenise()` in r/ the help pages and NAMESPACE. The Python
package makes the same functions from the catalog when it loads.
"""
import argparse
import difflib
import json
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WRITTEN = os.path.join(ROOT, "r", "R", "ternwick.R")
MADE = os.path.join(ROOT, "r", "R", "tables.R")

# The arguments a table's function may take beside path, threads, on_error and tibble:
# their R default, and their help where read_mp does not give it.
ARGUMENTS = {
    "start_year": ("1", None),
    "order": ('c("index", "name")', None),
    "thresholds": ("NULL", "`NULL` (default): 101 thresholds, `i * M / 100` for `i` in 0 "
                           "to 100, `M` the largest maximum of the replications; or numbers, "
                           "each once, taken in ascending order."),
    "generation_time": ("NULL", "The generation time in years, which lengthens the red-list "
                                "horizons (3 generations, ...). `NULL` (default): the first "
                                "stage matrix's generation time, the mean age of the parents "
                                "([mp_matrix_summary()]), times the years of a time step, as "
                                "the IUCN guidelines define generation length; `0` with a "
                                "note where the file has none. `\"auto\"` asks for it (an "
                                "error where there is none); `0` keeps the horizons fixed "
                                "numbers of years; a number is the generation time."),
    "mature_share": ("1", "The share of the total population that is mature, for criterion "
                          "C1 (default 1: the total stands in for the mature individuals)."),
    "years_per_step": ("NULL", "The years of a time step. `NULL` (default): the file's own "
                               "time step (lines 36 and 37), which must be in years."),
}


def tables(tool):
    text = subprocess.run([tool, "--tables", "--format", "json"], check=True,
                          capture_output=True, text=True).stdout
    return json.loads(text)


def function(table):
    name, arguments = table["function"], table["arguments"].split()
    meaning = table["meaning"][0].upper() + table["meaning"][1:]
    # A meaning that ends its last sentence itself takes no second full stop.
    meaning = meaning.rstrip(".")
    lines = [f"#' {table['title']}", "#'", f"#' {meaning}.", "#'", "#' @inheritParams read_mp"]
    for argument in arguments:
        if ARGUMENTS[argument][1]:
            lines.append(f"#' @param {argument} {ARGUMENTS[argument][1]}")
    lines += ["#' @return A data frame with the columns below; with several paths, led by a",
              "#'   `file` column.",
              f"#' @template columns-{table['table']}", "#' @export"]
    signature = "".join(f"{a} = {ARGUMENTS[a][0]}, " for a in arguments)
    lines.append(f"{name} <- function(path, {signature}threads = NULL,")
    lines.append(" " * (len(name) + 14) + 'on_error = c("stop", "warn"), tibble = NULL) {')
    if "order" in arguments:
        lines.append("  order <- match.arg(order)")
    settings = ", ".join(f"{a} = {a}" for a in arguments)
    lines.append(f"  .read(path, \"{table['table']}\", .settings({settings}), threads, on_error,")
    lines.append("        tibble)")
    lines.append("}")
    return "\n".join(lines)


def made(catalog):
    with open(WRITTEN, encoding="utf-8") as f:
        written = set(re.findall(r"^([a-z_.]+) <- function", f.read(), re.M))
    parts = ["# Made by tools/faces.py from the tables' declarations: do not edit by hand.\n"
             "# The function of every table that r/R/ternwick.R does not write itself."]
    for table in catalog:
        if table["function"] and table["function"] not in written:
            parts.append(function(table))
    return "\n\n".join(parts) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("tool")
    parser.add_argument("--write", action="store_true")
    parser.add_argument("--into", metavar="FILE", help="write the functions into FILE instead "
                        "(a staged copy of the package)")
    args = parser.parse_args()
    want = made(tables(args.tool))
    if args.into:
        with open(args.into, "w", encoding="utf-8") as f:
            f.write(want)
        return 0
    got = open(MADE, encoding="utf-8").read() if os.path.exists(MADE) else ""
    if got == want:
        return 0
    if args.write:
        with open(MADE, "w", encoding="utf-8") as f:
            f.write(want)
        return 0
    sys.stdout.write("".join(difflib.unified_diff(
        got.splitlines(True), want.splitlines(True), "r/R/tables.R (as written)",
        "r/R/tables.R (as the catalog makes it)")))
    print("run tools/faces.py TERNWICKRANGE --write, then roxygen2::roxygenise() in r/")
    return 1


if __name__ == "__main__":
    sys.exit(main())
