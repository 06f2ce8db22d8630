# mp_edit() writes the bytes TernwickEdit writes, and refuses what it refuses.
library(ternwick)
model <- system.file("extdata", "marsh-run.mp", package = "ternwick")
dir <- tempfile("ternwick-edit")
dir.create(dir)
edits <- c("rmax[*]*=1.1", "carrying_capacity[\"Pop 3\", 5]=500", "stage_matrix[1](2,1)=0.5",
           "replications=500")
out <- file.path(dir, "r.mp")
expect_identical(mp_edit(model, out, edits), out)
patches <- mp_patches(out)
expect_equal(as.numeric(patches$carrying_capacity[c(3, 5)]), c(500, 500))
expect_equal(subset(mp_matrices(out), kind == "stage" & matrix == 1 & row == 2 &
                      column == 1)$value, 0.5)
mp_edit(model, file.path(dir, "same.mp"))
expect_identical(readBin(file.path(dir, "same.mp"), "raw", 1e6), readBin(model, "raw", 1e6))
tool <- Sys.getenv("TERNWICK_RANGE")
edit_tool <- file.path(dirname(tool), "TernwickEdit")
if (nzchar(tool) && file.exists(edit_tool)) {
  cli <- file.path(dir, "cli.mp")
  system2(edit_tool, c(as.vector(rbind("--set", shQuote(edits))), shQuote(model), "-o",
                       shQuote(cli)))
  expect_identical(readBin(out, "raw", 1e6), readBin(cli, "raw", 1e6))
}
expect_error(mp_edit(model, file.path(dir, "bad.mp"), "rmax[99]=2"),
             "the model has 24 patches, not 99", class = "ternwick_argument_error")
expect_error(mp_edit(model, model, "rmax[1]=2"), "is the model file",
             class = "ternwick_argument_error")
expect_error(mp_edit(model, file.path(dir, "bad.mp"), NA_character_), "edits must be")
expect_false(file.exists(file.path(dir, "bad.mp")))
unlink(dir, recursive = TRUE)

# A design: the tool's for the same seed, its files the tool's bytes, a failing row named.
dir <- tempfile("ternwick-design")
dir.create(dir)
low <- mp_edit(model, file.path(dir, "low.mp"),
               c("rmax[*]*=0.8", "carrying_capacity[1-3]=100", "replications=20",
                 "stage_matrix[1](2,1)=0.3"))
design <- mp_vary(low, model, n = 6, seed = 11)
expect_identical(nrow(design), 6L)
expect_equal(sort(floor(design$u_rmax * 6)), 0:5)
failed <- mp_write_design(design, model, file.path(dir, "runs"), jobs = 2)
expect_identical(nrow(failed), 0L)
expect_identical(length(list.files(file.path(dir, "runs"))), 6L)
paired <- mp_vary(low, model, draws = design, seed = 99)
expect_identical(paired$u_rmax, design$u_rmax)
if (nzchar(tool) && file.exists(edit_tool)) {
  cli <- system2(edit_tool, c("--vary", shQuote(low), shQuote(model), "-n", "6", "--seed", "11"),
                 stdout = TRUE)
  want <- utils::read.csv(text = cli, check.names = FALSE, stringsAsFactors = FALSE)
  expect_identical(names(want), names(design))
  expect_identical(unname(as.matrix(want[, -1])), unname(as.matrix(design[, -1])))
  writeLines(cli, file.path(dir, "design.csv"))
  system2(edit_tool, c("--design", shQuote(file.path(dir, "design.csv")), "--out-dir",
                       shQuote(file.path(dir, "cli")), shQuote(model)))
  for (name in design$file) {
    expect_identical(readBin(file.path(dir, "runs", name), "raw", 1e6),
                     readBin(file.path(dir, "cli", name), "raw", 1e6), info = name)
  }
}
design[3, "carrying_capacity[1]"] <- 10.5
expect_warning(failed <- mp_write_design(design, model, file.path(dir, "more"), jobs = 1),
               "row 3")
expect_identical(failed$row, 3L)
unlink(dir, recursive = TRUE)

# The join of docs/writing.md: the design, runs faked with the generator, the endpoints and lambda
# by file, and a random forest over the draws.
generator <- Sys.getenv("TERNWICK_GENERATOR")
if (nzchar(generator) && nzchar(Sys.which("python3")) &&
    requireNamespace("randomForest", quietly = TRUE)) {
  dir <- tempfile("ternwick-study")
  dir.create(dir)
  low <- mp_edit(model, file.path(dir, "low.mp"), c("rmax[*]*=0.8", "replications=20"))
  design <- mp_vary(low, model, n = 12, seed = 2)
  mp_write_design(design, model, file.path(dir, "runs"))
  runs <- file.path(dir, "runs", design$file)
  for (k in seq_along(runs)[-1]) {  # the first stays unrun
    system2("python3", c(generator, "--layout", "--patches", "6", "--years", "5",
                         "--seed", k), stdout = runs[k])
  }
  status <- mp_status(runs)
  expect_identical(status$results, c(FALSE, rep(TRUE, 11)))
  done <- runs[status$complete]
  ends <- mp_about(done)[, c("file", "ema", "quasi_extinction_risk")]
  lambda <- subset(mp_matrix_summary(done), matrix == 1, c("file", "lambda", "generation_time"))
  design$file <- runs
  study <- merge(merge(design, ends, by = "file"), lambda, by = "file")
  expect_identical(nrow(study), 11L)
  fit <- randomForest::randomForest(ema ~ ., ntree = 50,
                                    data = study[, c("ema", grep("^u_", names(study), value = TRUE))])
  expect_true(inherits(fit, "randomForest"))
  unlink(dir, recursive = TRUE)
}
