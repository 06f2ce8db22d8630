#!/usr/bin/env python3
"""Every table of the R package (mp_tables()) or of the Python package
(ternwick.tables()) on every real model file of the corpus, read where it is.

    check_corpus_faces.py r R_LIBRARY CORPUS
    check_corpus_faces.py python PYTHON_LIBRARY CORPUS

Each table's function reads all the files at once and must not fail; a file saved before
it was run gives no rows of the tables made from results, with the package's note. Exit
status 77 (skipped) when CORPUS does not exist, as in a user's clone.
"""
import os
import subprocess
import sys
import time

R_SCRIPT = r"""
args <- commandArgs(trailingOnly = TRUE)
files <- sort(list.files(args[1], pattern = "[.][mM][pP]$", full.names = TRUE))
tables <- ternwick::mp_tables()
tables <- tables[tables$`function` != "", ]
count <- 0
for (k in seq_len(nrow(tables))) {
  fn <- tables$`function`[k]
  arguments <- strsplit(tables$arguments[k], " ")[[1]]
  call <- list(files, on_error = "stop")
  if ("start_year" %in% arguments) call$start_year <- 2000
  rows <- tryCatch(
    withCallingHandlers(do.call(getExportedValue("ternwick", fn), call),
                        warning = function(w) {
                          if (!grepl("holds no simulation results", conditionMessage(w)))
                            stop("a warning: ", conditionMessage(w))
                          invokeRestart("muffleWarning")
                        }),
    error = function(e) stop(fn, " on the corpus: ", conditionMessage(e), call. = FALSE))
  if (!is.data.frame(rows)) stop(fn, " gave no data frame")
  count <- count + 1
}
cat(count, "tables of the R package on", length(files), "files\n")
"""

PYTHON_SCRIPT = r"""
import os, sys, warnings
import ternwick
corpus = sys.argv[1]
files = sorted(os.path.join(corpus, n) for n in os.listdir(corpus) if n.lower().endswith(".mp"))
count = 0
for row in ternwick.tables().itertuples(index=False):
    if not row.function:
        continue
    settings = {"start_year": 2000} if "start_year" in row.arguments.split() else {}
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            frame = getattr(ternwick, row.function)(files, on_error="raise", **settings)
        except Exception as failure:
            sys.exit("%s on the corpus: %s: %s" % (row.function, type(failure).__name__, failure))
    for warning in caught:
        if "holds no simulation results" not in str(warning.message):
            sys.exit("%s on the corpus: a warning: %s" % (row.function, warning.message))
    assert frame is not None
    count += 1
print(count, "tables of the Python package on", len(files), "files")
"""


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("r", "python"):
        sys.exit(__doc__)
    face, library, corpus = sys.argv[1:]
    if not os.path.isdir(corpus):
        print("skipped: the corpus of real model files %s does not exist (it stands beside "
              "the project's own checkout, not in a clone)" % corpus)
        sys.exit(77)
    corpus = os.path.abspath(corpus)
    started = time.monotonic()
    if face == "r":
        env = dict(os.environ, R_LIBS=os.path.abspath(library), LC_ALL="C.UTF-8")
        done = subprocess.run(["Rscript", "-e", R_SCRIPT, corpus], env=env)
    else:
        env = dict(os.environ, PYTHONPATH=os.path.abspath(library), LC_ALL="C.UTF-8")
        done = subprocess.run([sys.executable, "-c", PYTHON_SCRIPT, corpus], env=env,
                              cwd=os.path.abspath(library))
    if done.returncode != 0:
        print("FAIL: the %s package on the corpus" % ("R" if face == "r" else "Python"))
        sys.exit(1)
    print("in %.0f s" % (time.monotonic() - started))


if __name__ == "__main__":
    main()
