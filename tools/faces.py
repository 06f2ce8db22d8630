#!/usr/bin/env python3
"""Makes the R package's function of every table of the catalog that has none written
by hand in r/R/ternwick.R, from the tables' declarations (`TernwickRange --tables` and
`--columns`): the function (into r/R/tables.R), its help page with its arguments, title,
text and columns (r/man/FUNCTION.Rd), and the package's NAMESPACE, which exports these
and every function of r/R/ternwick.R tagged `@export`. No other tool is needed:

    tools/faces.py TERNWICKRANGE            # check; status 1 and a diff if a file differs
    tools/faces.py TERNWICKRANGE --write    # rewrite them
    tools/faces.py TERNWICKRANGE --into DIR # write them into a staged copy of the package

The help of the functions written by hand stays in roxygen comments in r/R/ternwick.R
(`roxygen2::roxygenise(roclets = "rd")` in r/ writes it; the arguments that the made
pages share are read from its r/man/read_mp.Rd). The Python package makes the same
functions from the catalog when it loads.
"""
import argparse
import difflib
import json
import os
import re
import subprocess
import sys

from column_docs import catalog as columns_of  # the columns, by table

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PACKAGE = os.path.join(ROOT, "r")
WRITTEN = os.path.join(PACKAGE, "R", "ternwick.R")
MADE = os.path.join("R", "tables.R")  # in the package
HEADER = "% Made by tools/faces.py from the tables' declarations: do not edit by hand.\n"

# The arguments a table's function may take beside path, threads, on_error and tibble,
# with their R default. Their help is that of the functions written by hand (PAGES).
ARGUMENTS = {
    "start_year": "1",
    "order": 'c("index", "name")',
    "thresholds": "NULL",
    "generation_time": "NULL",
    "mature_share": "1",
    "years_per_step": "NULL",
}
# The help pages, written by roxygen from r/R/ternwick.R, whose arguments the made pages
# share.
PAGES = ("read_mp", "mp_about", "mp_risk")


def tables(tool):
    text = subprocess.run([tool, "--tables", "--format", "json"], check=True,
                          capture_output=True, text=True).stdout
    return json.loads(text)


def rd(markdown):
    """Roxygen's markdown as Rd: `x` as \\code{x}, [f()] as a link, % escaped."""
    text = markdown.replace("\\", "\\\\").replace("%", "\\%")
    text = re.sub(r"\[([a-z_.]+)\(\)\]", r"\\code{\\link[=\1]{\1()}}", text)
    return re.sub(r"`([^`]*)`", r"\\code{\1}", text)


def braced(text, start):
    """The text inside the braces that open at `start`, and the index after them."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "{" and text[i - 1] != "\\":
            depth += 1
        elif text[i] == "}" and text[i - 1] != "\\":
            depth -= 1
            if depth == 0:
                return text[start + 1:i], i + 1
    raise ValueError("unbalanced braces")


def shared_arguments(package):
    """The arguments of the PAGES (path, start_year, order, threads, ...), as Rd."""
    items = {}
    for name in PAGES:
        with open(os.path.join(package, "man", name + ".Rd"), encoding="utf-8") as f:
            page = f.read()
        body, _ = braced(page, page.index("\\arguments{") + len("\\arguments"))
        at = body.find("\\item{")
        while at >= 0:
            argument, at = braced(body, at + len("\\item"))
            items.setdefault(argument, braced(body, at)[0])
            at = body.find("\\item{", at)
    return items


def function(table):
    name, arguments = table["function"], table["arguments"].split()
    signature = "".join(f"{a} = {ARGUMENTS[a]}, " for a in arguments)
    lines = [f"# {table['table']}: help in man/{name}.Rd.",
             f"{name} <- function(path, {signature}threads = NULL,",
             " " * (len(name) + 14) + 'on_error = c("stop", "warn"), tibble = NULL) {']
    if "order" in arguments:
        lines.append("  order <- match.arg(order)")
    settings = ", ".join(f"{a} = {a}" for a in arguments)
    lines.append(f"  .read(path, \"{table['table']}\", .settings({settings}), threads, on_error,")
    lines.append("        tibble)")
    lines.append("}")
    return "\n".join(lines)


def page(table, columns, shared):
    """The help page of a table's function, as roxygen would write it."""
    name, arguments = table["function"], table["arguments"].split()
    meaning = (table["meaning"][0].upper() + table["meaning"][1:]).rstrip(".") + "."
    formals = ["path"] + [f"{a} = {ARGUMENTS[a]}" for a in arguments] + [
        "threads = NULL", 'on_error = c("stop", "warn")', "tibble = NULL"]
    usage = f"{name}({', '.join(formals)})"
    if len(usage) > 80:
        usage = f"{name}(\n  " + ",\n  ".join(formals) + "\n)"
    items = []
    for argument in ["path"] + arguments + ["threads", "on_error", "tibble"]:
        items.append(f"\\item{{{argument}}}{{{shared[argument]}}}")
    described = [f"\\item{{\\code{{{c['column']}}}}}{{{rd(kind(c))}: {rd(c['meaning'])}}}"
                 for c in columns]
    return "\n".join([
        HEADER.rstrip("\n"),
        f"\\name{{{name}}}", f"\\alias{{{name}}}", f"\\title{{{rd(table['title'])}}}",
        "\\usage{", usage, "}",
        "\\arguments{", "\n\n".join(items), "}",
        "\\value{", "A data frame with the columns below; with several paths, led by a",
        "\\code{file} column.", "}",
        "\\description{", rd(meaning), "}",
        "\\section{Columns}{", "",
        f"The columns of the \\code{{{table['table']}}} table, as "
        "\\code{\\link[=mp_columns]{mp_columns()}} gives them:",
        "\\describe{", *described, "}", "}", "", ""])


def kind(column):
    return column["type"] + (", " + column["unit"] if column["unit"] else "")


def made(catalog, columns, package):
    """Every file this makes, by its path in the package, with its text."""
    with open(os.path.join(package, "R", "ternwick.R"), encoding="utf-8") as f:
        source = f.read()
    written = set(re.findall(r"^([a-z_.]+) <- function", source, re.M))
    exported = set(re.findall(r"^#' @export\n(?:#'.*\n)*([a-z_.]+) <- function", source, re.M))
    shared = shared_arguments(package)
    parts = ["# Made by tools/faces.py from the tables' declarations: do not edit by hand.\n"
             "# The function of every table that r/R/ternwick.R does not write itself."]
    files = {}
    for table in catalog:
        if table["function"] and table["function"] not in written:
            parts.append(function(table))
            files[os.path.join("man", table["function"] + ".Rd")] = page(
                table, columns[table["table"]], shared)
            exported.add(table["function"])
    files[MADE] = "\n\n".join(parts) + "\n"
    files["NAMESPACE"] = (
        "# Made by tools/faces.py: the functions of r/R/ternwick.R tagged @export and those\n"
        "# it makes from the tables' declarations. Do not edit by hand.\n\n" +
        "".join(f"export({name})\n" for name in sorted(exported)) +
        "useDynLib(ternwick, .registration = TRUE)\n")
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("tool")
    parser.add_argument("--write", action="store_true")
    parser.add_argument("--into", metavar="DIR", help="write the files into DIR instead "
                        "(a staged copy of the package)")
    args = parser.parse_args()
    package = args.into or PACKAGE
    want = made(tables(args.tool), columns_of(args.tool), package)
    problems = []
    for path, text in want.items():
        full = os.path.join(package, path)
        got = open(full, encoding="utf-8").read() if os.path.exists(full) else ""
        if got == text:
            continue
        if args.write or args.into:
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
            continue
        problems.append("".join(difflib.unified_diff(
            got.splitlines(True), text.splitlines(True), f"r/{path} (as written)",
            f"r/{path} (as the catalog makes it)")))
    if problems:
        sys.stdout.write("".join(problems))
        print("run tools/faces.py TERNWICKRANGE --write")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
