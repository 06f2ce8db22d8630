# gctorture(TRUE) held over many calls and the allocations between them: a collection
# at every allocation meets, sooner or later, each moment an object of the package is
# unprotected while R allocates. A frame left unprotected while its result list was
# made crashed this loop within its first thirty calls.
#
#   Rscript sustained_torture.R LIB MODEL_FILE CALLS
args <- commandArgs(trailingOnly = TRUE)
library(ternwick, lib.loc = args[[1]])
file <- args[[2]]
columns <- mp_columns("patch-list")$column
gctorture(TRUE)
for (i in seq_len(as.integer(args[[3]]))) {
  x <- mp_patches(file)
  filler <- lapply(1:50, function(k) as.list(seq_len(length(columns))))
  stopifnot(is.data.frame(x), identical(names(x), columns))
}
gctorture(FALSE)
cat("sustained gctorture:", args[[3]], "calls\n")
