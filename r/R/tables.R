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

#' The stage block's matrices, one row per element
#'
#' One row an element of every matrix of the stage block: the stage matrices, their sd matrices, the constraints and the two catastrophes' effects on the vital rates. Files outside the program's layout give no rows.
#'
#' @inheritParams read_mp
#' @return A data frame with the columns below; with several paths, led by a
#'   `file` column.
#' @template columns-matrices
#' @export
mp_matrices <- function(path, threads = NULL,
                         on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "matrices", .settings(), threads, on_error,
        tibble)
}

#' The stages: one row per stage
#'
#' One row a stage: its five lines, its relative dispersal and the catastrophes' effect on its abundance. Files outside the program's layout give no rows.
#'
#' @inheritParams read_mp
#' @return A data frame with the columns below; with several paths, led by a
#'   `file` column.
#' @template columns-stages
#' @export
mp_stages <- function(path, threads = NULL,
                       on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "stages", .settings(), threads, on_error,
        tibble)
}

#' The initial abundance of each stage in each patch
#'
#' One row a patch and stage, in patch-list order: the initial abundance of the stage in the patch. Files outside the program's layout give no rows.
#'
#' @inheritParams read_mp
#' @return A data frame with the columns below; with several paths, led by a
#'   `file` column.
#' @template columns-patch-stages
#' @export
mp_patch_stages <- function(path, threads = NULL,
                             on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "patch-stages", .settings(), threads, on_error,
        tibble)
}

#' Lambda, R0 and generation time of each stage matrix
#'
#' One row a stage matrix, as written (its multipliers not applied): lambda, the net reproductive rate and the generation times, the matrix split into fecundities and survivals by the file's Constraints Matrix. Files outside the program's layout give no rows.
#'
#' @inheritParams read_mp
#' @return A data frame with the columns below; with several paths, led by a
#'   `file` column.
#' @template columns-matrix-summary
#' @export
mp_matrix_summary <- function(path, threads = NULL,
                               on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "matrix-summary", .settings(), threads, on_error,
        tibble)
}

#' The stable stage distribution and reproductive values
#'
#' One row a stage matrix and stage: the stable stage distribution and the reproductive values of the matrix as written, as popbio gives them. Files outside the program's layout give no rows.
#'
#' @inheritParams read_mp
#' @return A data frame with the columns below; with several paths, led by a
#'   `file` column.
#' @template columns-stable-stages
#' @export
mp_stable_stages <- function(path, threads = NULL,
                              on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "stable-stages", .settings(), threads, on_error,
        tibble)
}

#' The sensitivities and elasticities of lambda
#'
#' One row an element of each stage matrix as written: the sensitivity and the elasticity of lambda to it (Caswell 2001, as popbio gives them), and whether the file's Constraints Matrix takes it as a fecundity. Files outside the program's layout give no rows.
#'
#' @inheritParams read_mp
#' @return A data frame with the columns below; with several paths, led by a
#'   `file` column.
#' @template columns-elasticities
#' @export
mp_elasticities <- function(path, threads = NULL,
                             on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "elasticities", .settings(), threads, on_error,
        tibble)
}

#' Red-list threat year by year: criteria A, C1 and E
#'
#' One row a time step: the red-list criteria A (reduction), C1 (small and declining) and E (quantitative) judged on the mean total of "Pop. ALL" and the crossings of "Time to cross". The horizons are H(y, k) = ceil(min(100, max(y, k G)) / s) time steps, s the years of a step, G the generation time in years; a threshold met exactly qualifies. The total stands in for the mature individuals (times the mature share). Files without results give no rows.
#'
#' @inheritParams read_mp
#' @param generation_time The generation time in years, which lengthens the red-list horizons (3 generations, ...). `NULL` (default): the first stage matrix's generation time, the mean age of the parents ([mp_matrix_summary()]), times the years of a time step, as the IUCN guidelines define generation length; `0` with a note where the file has none. `"auto"` asks for it (an error where there is none); `0` keeps the horizons fixed numbers of years; a number is the generation time.
#' @param mature_share The share of the total population that is mature, for criterion C1 (default 1: the total stands in for the mature individuals).
#' @param years_per_step The years of a time step. `NULL` (default): the file's own time step (lines 36 and 37), which must be in years.
#' @return A data frame with the columns below; with several paths, led by a
#'   `file` column.
#' @template columns-threat
#' @export
mp_threat <- function(path, start_year = 1, generation_time = NULL, mature_share = 1, years_per_step = NULL, threads = NULL,
                       on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "threat", .settings(start_year = start_year, generation_time = generation_time, mature_share = mature_share, years_per_step = years_per_step), threads, on_error,
        tibble)
}

#' Which model files have run: one row per file
#'
#' One row a file: whether it holds results, and whether they are complete (every section with the counts it must have, as reading checks them). A file without results, or with damaged ones, is a row, not a failure.
#'
#' @inheritParams read_mp
#' @return A data frame with the columns below; with several paths, led by a
#'   `file` column.
#' @template columns-status
#' @export
mp_status <- function(path, threads = NULL,
                       on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "status", .settings(), threads, on_error,
        tibble)
}

#' Each stage's abundance in each patch at the last time step
#'
#' One row a patch and stage, in patch-list order: the stage's abundance in the patch at the last time step over the replications ("Final stage abundances"). Files without results, or without the section, give no rows.
#'
#' @inheritParams read_mp
#' @return A data frame with the columns below; with several paths, led by a
#'   `file` column.
#' @template columns-final-stages
#' @export
mp_final_stages <- function(path, threads = NULL,
                             on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "final-stages", .settings(), threads, on_error,
        tibble)
}

#' The harvest: the run's total and its time steps
#'
#' The run's total harvest ("Harvest"), then one row a time step for which the file gives the harvest: mean, sd, min and max across replications. Files without results, or without the section, give no rows.
#'
#' @inheritParams read_mp
#' @return A data frame with the columns below; with several paths, led by a
#'   `file` column.
#' @template columns-harvest
#' @export
mp_harvest <- function(path, threads = NULL,
                        on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "harvest", .settings(), threads, on_error,
        tibble)
}

#' Each stage's mean abundance in each patch, year by year
#'
#' One row a patch, year and stage of "Average stage abundances", as written: the stage's mean abundance in the patch. The program writes at most 100 patches, and every time step of a run of up to 50, else every second (steps 2, 4, 6, ...). Files without results, or without the section, give no rows.
#'
#' @inheritParams read_mp
#' @return A data frame with the columns below; with several paths, led by a
#'   `file` column.
#' @template columns-stage-abundances
#' @export
mp_stage_abundances <- function(path, start_year = 1, threads = NULL,
                                 on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "stage-abundances", .settings(start_year = start_year), threads, on_error,
        tibble)
}
