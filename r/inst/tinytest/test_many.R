# Many files: a leading file column, rows in the order of the files, any thread count.
extdata <- function(name) system.file("extdata", name, package = "ternwick")
files <- c(extdata("heathland.mp"), extdata("fenland-windows.mp"), extdata("heathland.mp"))

for (f in list(read_mp, mp_totals, range_metrics, mp_patches)) {
  one <- lapply(files, function(path) f(path, threads = 1))
  many <- f(files, threads = 2)
  expect_identical(names(many)[1], "file")
  expect_identical(many$file, rep(files, vapply(one, nrow, 1L)))
  joined <- do.call(rbind, one)
  rownames(joined) <- NULL
  expect_identical(many[-1], joined)
  expect_identical(f(files, threads = 1), many)
}
about <- mp_about(files)
expect_identical(about$file, files)
expect_identical(names(about)[1:2], c("file", "version"))

# A file that fails: an error naming it, or with on_error = "warn" a warning and the rest.
bad <- c(files[1], file.path(tempdir(), "missing.mp"), files[2])
expect_error(read_mp(bad), "Cannot open model file .*missing.mp")
expect_warning(rest <- range_metrics(bad, on_error = "warn"), "missing.mp")
expect_identical(unique(rest$file), files[1:2])
# The failures as data: in the table and in the warning, with file, kind and line.
failures <- attr(rest, "failures")
expect_identical(names(failures), c("file", "kind", "line", "message"))
expect_identical(failures$file, bad[[2]])
expect_identical(failures$kind, "file")
expect_true(is.na(failures$line))
caught <- tryCatch(range_metrics(bad, on_error = "warn"), ternwick_warning = function(w) w)
expect_identical(c(caught$file, caught$kind), c(bad[[2]], "file"))
expect_identical(nrow(attr(range_metrics(files, on_error = "warn"), "failures")), 0L)
