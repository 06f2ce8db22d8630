# Made by tools/faces.py from the tables' declarations: do not edit by hand.
# The function of every table that r/R/ternwick.R does not write itself.

# replications: help in man/mp_replications.Rd.
mp_replications <- function(path, threads = NULL,
                             on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "replications", .settings(), threads, on_error,
        tibble)
}

# matrices: help in man/mp_matrices.Rd.
mp_matrices <- function(path, threads = NULL,
                         on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "matrices", .settings(), threads, on_error,
        tibble)
}

# stages: help in man/mp_stages.Rd.
mp_stages <- function(path, threads = NULL,
                       on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "stages", .settings(), threads, on_error,
        tibble)
}

# patch-stages: help in man/mp_patch_stages.Rd.
mp_patch_stages <- function(path, threads = NULL,
                             on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "patch-stages", .settings(), threads, on_error,
        tibble)
}

# matrix-summary: help in man/mp_matrix_summary.Rd.
mp_matrix_summary <- function(path, threads = NULL,
                               on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "matrix-summary", .settings(), threads, on_error,
        tibble)
}

# stable-stages: help in man/mp_stable_stages.Rd.
mp_stable_stages <- function(path, threads = NULL,
                              on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "stable-stages", .settings(), threads, on_error,
        tibble)
}

# elasticities: help in man/mp_elasticities.Rd.
mp_elasticities <- function(path, threads = NULL,
                             on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "elasticities", .settings(), threads, on_error,
        tibble)
}

# threat: help in man/mp_threat.Rd.
mp_threat <- function(path, start_year = 1, generation_time = NULL, mature_share = 1, years_per_step = NULL, threads = NULL,
                       on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "threat", .settings(start_year = start_year, generation_time = generation_time, mature_share = mature_share, years_per_step = years_per_step), threads, on_error,
        tibble)
}

# status: help in man/mp_status.Rd.
mp_status <- function(path, threads = NULL,
                       on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "status", .settings(), threads, on_error,
        tibble)
}

# final-stages: help in man/mp_final_stages.Rd.
mp_final_stages <- function(path, threads = NULL,
                             on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "final-stages", .settings(), threads, on_error,
        tibble)
}

# harvest: help in man/mp_harvest.Rd.
mp_harvest <- function(path, threads = NULL,
                        on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "harvest", .settings(), threads, on_error,
        tibble)
}

# stage-abundances: help in man/mp_stage_abundances.Rd.
mp_stage_abundances <- function(path, start_year = 1, threads = NULL,
                                 on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "stage-abundances", .settings(start_year = start_year), threads, on_error,
        tibble)
}
