# Every failure is an R error with the library's message, and the session goes on.
heathland <- system.file("extdata", "heathland.mp", package = "ternwick")
dir <- tempfile("ternwick-errors")
dir.create(dir)
write_file <- function(name, text) {
  path <- file.path(dir, name)
  writeBin(charToRaw(text), path)
  path
}
csv <- write_file("table.csv", "a,b\n1,2\n")
frog <- readLines(system.file("extdata", "frog-a-crlf.mp", package = "ternwick"))
cut <- write_file("cut.mp", paste(frog[1:(length(frog) - 3)], collapse = "\n"))

cases <- list(
  list(quote(read_mp(file.path(dir, "none.mp"))), "Cannot open model file"),
  list(quote(read_mp(dir)), "ternwick-errors[^/]* is not a regular file"),
  list(quote(read_mp(csv)), "No patch list found in .*table.csv"),
  list(quote(range_metrics(cut)), "cut.mp is cut short"),
  list(quote(read_mp(character())), "path must be one or more file paths"),
  list(quote(read_mp(NA_character_)), "path holds NA"),
  list(quote(read_mp(1)), "path must be one or more file paths"),
  list(quote(read_mp(heathland, start_year = "abc")), "start_year must be one number"),
  list(quote(read_mp(heathland, start_year = 1.5)), "start_year must be a whole number"),
  list(quote(read_mp(heathland, threads = 0)), "threads must be a number from 1"),
  list(quote(read_mp(heathland, threads = "two")), "threads must be a number from 1"),
  list(quote(read_mp(heathland, on_error = "ignore")), "should be one of"),
  list(quote(range_metrics(heathland, proportion = 0)), "proportion must be above 0"),
  list(quote(range_metrics(heathland, proportion = NA)), "proportion must be one number"),
  list(quote(range_metrics(heathland, axis = "Z")), "axis takes X or Y, not 'Z'"),
  list(quote(range_metrics(heathland, smooth = "median:0")), "smooth median needs a window"),
  list(quote(range_metrics(heathland, smooth = "loess")), "smooth takes none, median:N"),
  list(quote(range_metrics(heathland, smooth = "exp:2")), "smooth exp needs a weight"),
  list(quote(range_metrics(heathland, clean = -1)), "clean needs a run length"),
  list(quote(range_metrics(heathland, cell_size = 0)), "cell_size must be above 0"),
  list(quote(range_metrics(heathland, cell_size = 1, unit = "mi")), "unit takes m or km"),
  list(quote(range_metrics(heathland, occupied_above = Inf)), "occupied_above needs a finite"),
  list(quote(range_metrics(heathland, y_up = NA)), "y_up must be TRUE or FALSE")
)
for (case in cases) {
  expect_error(eval(case[[1]]), case[[2]], info = deparse(case[[1]]))
}
# Under options(warn = 2) a warning is an error: none may come from inside the compiled
# code, where its jump would pass over C++ frames.
old <- options(warn = 2)
for (case in cases) {
  expect_error(eval(case[[1]]), case[[2]], info = paste("warn = 2:", deparse(case[[1]])))
}
options(old)
# After all of them the session still reads.
expect_identical(nrow(read_mp(heathland)), 750L)

# Failures are conditions of their kind, with the file and the line where known.
kind <- function(expr) tryCatch(expr, ternwick_file_error = function(e) "file",
                                ternwick_format_error = function(e) c("format", e$line),
                                ternwick_argument_error = function(e) "argument")
expect_identical(kind(read_mp(file.path(dir, "none.mp"))), "file")
expect_identical(kind(read_mp(dir)), "file")
expect_identical(kind(range_metrics(c(heathland, cut))), c("format", length(frog) - 3))
expect_identical(kind(range_metrics(heathland, axis = "Z")), "argument")
expect_identical(kind(read_mp(character())), "argument")
failure <- tryCatch(read_mp(csv), ternwick_error = function(e) e)
expect_true(inherits(failure, c("ternwick_format_error", "error")))
expect_identical(failure$file, csv)

# Any path that file.exists() finds opens: here a name of Latin-1 bytes, which is no
# UTF-8, in a string of unknown encoding, as list.files() gives it.
latin1 <- rawToChar(c(charToRaw(dir), charToRaw("/"), as.raw(0xe9), charToRaw("tang.mp")))
file.copy(heathland, latin1)
expect_true(file.exists(latin1))
expect_identical(nrow(read_mp(latin1)), 750L)
# The file column holds the caller's own strings, unchanged: the unknown bytes, a name
# marked Latin-1 and one marked UTF-8. A marked name reaches the file system translated
# to the session's encoding, which the C locale (ASCII) cannot do for R itself
# (file.copy() says "unable to translate"): there the marked names are left out.
marked_names <- isTRUE(l10n_info()[["UTF-8"]]) || isTRUE(l10n_info()[["Latin-1"]])
if (!marked_names) {
  message("test_errors.R: names marked Latin-1 and UTF-8 left out: the session's locale ",
          "(", Sys.getlocale("LC_CTYPE"), ") cannot hold them")
}
given <- c(latin1, latin1)
if (marked_names) {
  marked <- paste0(dir, "/caf\xe9.mp")
  Encoding(marked) <- "latin1"
  file.copy(heathland, marked)
  utf8 <- enc2utf8(paste0(dir, "/na\u00efve.mp"))
  file.copy(heathland, utf8)
  given <- c(latin1, marked, utf8, latin1)
}
about <- mp_about(given)
expect_true(all(about$file == given))
expect_identical(Encoding(about$file), Encoding(given))
long <- read_mp(given[-length(given)])
expect_true(all(unique(as.character(long$file)) == given[-length(given)]))
failed <- suppressWarnings(mp_totals(c(given[length(given) - 1], file.path(dir, "none.mp")),
                                     on_error = "warn"))
expect_true(attr(failed, "failures")$file == file.path(dir, "none.mp"))

# A pipe is refused at once, never waited on (a wait would ignore Ctrl-C).
if (.Platform$OS.type == "unix" && nzchar(Sys.which("mkfifo"))) {
  fifo <- file.path(dir, "pipe.mp")
  system2("mkfifo", fifo)
  expect_error(read_mp(fifo), "pipe.mp is not a regular file")
  expect_warning(patches <- read_mp(c(fifo, heathland), on_error = "warn"), "not a regular file")
  expect_identical(nrow(patches), 750L)
}

# An R error while the data frame is made (a patch name holding a NUL byte, which R
# strings cannot hold) unwinds the C++ side first: its helper thread is joined and its
# memory freed, every time, and the session still reads.
years <- 1000L
lines <- c(sprintf("P%d,%d,%d,p.KCH", 1:100, 1:100, 100:1), "Migration", "Pop. ALL",
           rep("9", years), unlist(lapply(1:100, function(i) c(sprintf("Pop. %d", i),
                                                              rep("5 1 2 3", years)))))
bytes <- charToRaw(paste0(paste(lines, collapse = "\n"), "\n"))
bytes[2] <- as.raw(0)  # "P1" becomes "P\0"
nul <- file.path(dir, "nul.mp")
writeBin(bytes, nul)
tasks <- function() length(list.files("/proc/self/task"))
before <- tasks()
for (i in 1:20) expect_error(read_mp(nul, threads = 2), "nul", info = i)
if (dir.exists("/proc/self/task")) expect_identical(tasks(), before)
expect_identical(nrow(read_mp(heathland)), 750L)
unlink(dir, recursive = TRUE)

# An interrupt (Ctrl-C) during a long read of many files stops it, and R goes on.
if (.Platform$OS.type == "unix" && nzchar(Sys.which("sh"))) {
  script <- tempfile(fileext = ".R")
  writeLines(c(
    "library(ternwick)",
    sprintf("f <- %s", deparse(heathland)),
    "system(sprintf('(sleep 1; kill -INT %d) >/dev/null 2>&1 &', Sys.getpid()))",
    "r <- tryCatch(read_mp(rep(f, 1e6), threads = 2), interrupt = function(e) 'interrupted')",
    "cat(r, nrow(read_mp(f)), '\\n')"), script)
  out <- system2(file.path(R.home("bin"), "Rscript"), script, stdout = TRUE, stderr = TRUE)
  expect_identical(trimws(out[length(out)]), "interrupted 750")
}
