# Made by tools/faces.py from the tables' declarations: do not edit by hand.
# The function of every table that r/R/ternwick.R does not write itself.

#' The replications' extremes: one row per line of "Min.  Max.  Ter."
#'
#' One row a line of "Min.  Max.  Ter.": the replications' smallest, largest and terminal total abundance. Each column is sorted on its own, so a row is not one replication's history: the columns are three samples.
#'
#' @inheritParams read_mp
#' @return A data frame with the columns below; with several paths, led by a
#'   `file` column.
#' @template columns-replications
#' @export
mp_replications <- function(path, threads = NULL,
                             on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "replications", .settings(), threads, on_error,
        tibble)
}
