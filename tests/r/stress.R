# The R package's stress loop: seven functions on every file of a study of sound and
# damaged model files, each call caught as a user's loop catches it, with the statuses
# appended to a file after every call (so a crash shows where it happened). A session
# that survives has read every file and given each call a table or a typed failure.
#
#   Rscript stress.R LIB FILES_DIR STATUS_FILE [TORTURE_FILES]
#
# LIB holds the installed package. With TORTURE_FILES, the first that many files run
# under gctorture(TRUE) (a collection at every allocation) with gc() between calls; the
# rest run as a user's loop would, with a collection every 50 files.
args <- commandArgs(trailingOnly = TRUE)
library(ternwick, lib.loc = args[[1]])
files <- sort(list.files(args[[2]], pattern = "\\.mp$", full.names = TRUE))
status <- args[[3]]
torture <- if (length(args) >= 4L) as.integer(args[[4]]) else 0L
# A warning that becomes an error must not jump over the package's C++ frames either.
options(warn = 2)

functions <- list(
  mp_risk = function(f) mp_risk(f),
  mp_quasi_extinction = function(f) mp_quasi_extinction(f, start_year = 2000),
  mp_patch_summary = function(f) mp_patch_summary(f, start_year = 2000),
  mp_patches = function(f) mp_patches(f),
  mp_settings = function(f) mp_settings(f),
  mp_about = function(f) mp_about(f),
  range_metrics = function(f) range_metrics(f, start_year = 2000))

declared <- lapply(c(mp_risk = "risk", mp_quasi_extinction = "quasi-extinction",
                     mp_patch_summary = "patch-summary", mp_patches = "patch-list",
                     mp_settings = "settings", mp_about = "about", range_metrics = "metrics"),
                   function(table) grep("qNN$", mp_columns(table)$column, value = TRUE,
                                        invert = TRUE))

# Allocates vectors of the table's own sizes, which take the place of any part of it that
# was freed, then touches every cell and name: an object freed while still linked shows
# here, at the call that freed it, and not thousands of calls later.
check <- function(x, name) {
  width <- length(unclass(x))
  filler <- lapply(1:64, function(k) list(vector("list", width), numeric(width),
                                           character(width)))
  if (!is.data.frame(x)) stop(name, " gave no data frame")
  if (!identical(intersect(names(x), declared[[name]]), declared[[name]])) {
    stop(name, " gave a table of other columns")
  }
  for (column in x) invisible(sum(is.na(column)))
  invisible(nchar(capture.output(str(x))))
}

outcomes <- c(table = 0L, failure = 0L)
started <- Sys.time()
for (i in seq_along(files)) {
  for (name in names(functions)) {
    if (i <= torture) gctorture(TRUE)
    x <- tryCatch(suppressMessages(functions[[name]](files[[i]])),
                  ternwick_error = function(e) e)
    gctorture(FALSE)
    kind <- if (inherits(x, "ternwick_error")) "failure" else "table"
    if (kind == "table") check(x, name)
    outcomes[[kind]] <- outcomes[[kind]] + 1L
    cat(i, basename(files[[i]]), name, kind, "\n", file = status, append = TRUE)
    if (i <= torture) gc()
  }
  if (i %% 50L == 0L) gc()
}
cat(sprintf("%d files x %d functions: %d tables, %d failures, %.0f s\n", length(files),
            length(functions), outcomes[["table"]], outcomes[["failure"]],
            as.numeric(Sys.time() - started, units = "secs")))
