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
