# Damaged model files give the sound file's table or a failure, never another table: the
# damage of the command-line check, read through the package, many files at once. Runs
# where the damage script is given (CI): TERNWICK_DAMAGE names it.
script <- Sys.getenv("TERNWICK_DAMAGE")
if (nzchar(script) && nzchar(Sys.which("python3"))) {
  dir <- tempfile("ternwick-damage")
  dir.create(dir)
  system2("python3", c(script, "--write", dir))
  sound <- file.path(dir, "sound.mp")
  files <- list.files(file.path(dir, "damaged"), full.names = TRUE)
  kinds <- readLines(file.path(dir, "labels.txt"))
  plain <- function(frame) {
    frame <- as.data.frame(lapply(frame, function(x) if (is.factor(x)) as.character(x) else x),
                           stringsAsFactors = FALSE)
    frame$file <- NULL
    rownames(frame) <- NULL
    frame
  }
  tables <- list(
    read_mp = function(f, ...) read_mp(f, start_year = 2000, ...),
    mp_totals = function(f, ...) mp_totals(f, start_year = 2000, ...),
    mp_about = function(f, ...) mp_about(f, ...),
    range_metrics = function(f, ...) range_metrics(f, start_year = 2000, ...),
    mp_quasi_extinction = function(f, ...) mp_quasi_extinction(f, start_year = 2000, ...),
    mp_patch_summary = function(f, ...) mp_patch_summary(f, start_year = 2000, ...),
    mp_patches = function(f, ...) mp_patches(f, ...),
    mp_replications = function(f, ...) mp_replications(f, ...))
  for (name in names(tables)) {
    want <- plain(tables[[name]](sound))
    failed <- 0L
    got <- withCallingHandlers(tables[[name]](files, threads = 2, on_error = "warn"),
                               warning = function(w) {
                                 failed <<- failed + 1L
                                 invokeRestart("muffleWarning")
                               })
    wrong <- character()
    for (i in seq_along(files)) {
      rows <- got[as.character(got$file) == files[[i]], , drop = FALSE]
      if (nrow(rows) > 0L && !identical(plain(rows), want)) wrong <- c(wrong, kinds[[i]])
    }
    expect_identical(wrong, character(), info = name)
    # Every file left out failed with a message: none gave an empty table quietly.
    expect_identical(failed, length(files) - length(unique(as.character(got$file))), info = name)
  }
  # A byte-order mark is skipped, with a note, and the file reads as without it.
  marked <- file.path(dir, "marked.mp")
  writeBin(c(as.raw(c(0xef, 0xbb, 0xbf)), readBin(sound, "raw", file.size(sound))), marked)
  for (name in c(names(tables), "mp_risk", "mp_settings")) {
    f <- if (name %in% names(tables)) tables[[name]] else get(name)
    expect_message(got <- f(marked), "byte-order mark", info = name)
    expect_identical(plain(got), plain(f(sound)), info = name)
  }
  # An empty title (line 2) is an empty text, not NA.
  lines <- readLines(sound, warn = FALSE, encoding = "bytes")
  lines[[2]] <- ""
  untitled <- file.path(dir, "untitled.mp")
  con <- file(untitled, "wb")
  writeLines(lines, con, sep = "\r\n", useBytes = TRUE)
  close(con)
  expect_identical(mp_about(untitled)$title, "")
  unlink(dir, recursive = TRUE)
}
