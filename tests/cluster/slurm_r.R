# The R package's futures as Slurm jobs, under future.batchtools with the package's own
# template, against one local call over the same files.
#   Rscript slurm_r.R FILES_DIR   (SLURM_CONF names the running cluster)
args <- commandArgs(TRUE)
suppressPackageStartupMessages({
  library(ternwick)
  library(future)
  library(future.apply)
})
files <- sort(Sys.glob(file.path(args[[1]], "run*.mp")))
damaged <- file.path(args[[1]], "damaged.mp")
stopifnot(length(files) == 20, file.exists(damaged))
jobs_log <- file.path(dirname(Sys.getenv("SLURM_CONF")), "jobs.log")

failures <- 0L
check <- function(ok, what) {
  cat(if (isTRUE(ok)) "ok:" else "FAILED:", what, "\n")
  if (!isTRUE(ok)) failures <<- failures + 1L
}
with_file <- function(file, rows) cbind(file = rep(file, nrow(rows)), rows)
plain <- function(frame) {
  rownames(frame) <- NULL
  attr(frame, "failures") <- NULL  # on_error = "warn" says them here, in the warnings too
  frame
}
# Runs `expr`, returning its value and the messages of the warnings it gave.
warnings_of <- function(expr) {
  said <- character()
  value <- withCallingHandlers(expr, warning = function(w) {
    said <<- c(said, conditionMessage(w))
    invokeRestart("muffleWarning")
  })
  list(value = value, warnings = said)
}

plan(future.batchtools::batchtools_slurm, template = slurm_template(),
     resources = list(walltime = 600, memory = 1024, ncpus = 1))

# 20 files, one Slurm job each, equal to one local call.
local_started <- Sys.time()
local <- range_metrics(files)
local_seconds <- as.numeric(difftime(Sys.time(), local_started, units = "secs"))
started <- Sys.time()
parts <- future_lapply(files, function(f) {
  list(rows = ternwick::range_metrics(f, threads = 1), job = Sys.getenv("SLURM_JOB_ID"))
})
seconds <- as.numeric(difftime(Sys.time(), started, units = "secs"))
rows <- do.call(rbind, Map(function(f, part) with_file(f, part$rows), files, parts))
check(identical(plain(rows), plain(local)), "the rows of 20 Slurm jobs equal one local call")
jobs <- vapply(parts, function(part) part$job, "")
check(all(nzchar(jobs)) && !anyDuplicated(jobs), "each file ran in a Slurm job of its own")
record <- if (file.exists(jobs_log)) readLines(jobs_log) else character()
completed <- vapply(jobs, function(id) {
  any(grepl(paste0("JobId=", id, " .*JobState=COMPLETED"), record))
}, TRUE)
check(all(completed), "the scheduler records each of those jobs as completed")
cat(sprintf("figures: 20 files as 20 Slurm jobs in %.1f s (one local call: %.2f s), %.2f s a job on %d CPUs\n",
            seconds, local_seconds, seconds / 20, parallel::detectCores()))

# A damaged file: the same condition, class and message, as locally.
local_error <- tryCatch(range_metrics(damaged), error = identity)
remote_error <- tryCatch(value(future(ternwick::range_metrics(damaged, threads = 1))),
                         error = identity)
check(inherits(local_error, "ternwick_format_error") &&
        inherits(remote_error, "ternwick_format_error") &&
        identical(conditionMessage(remote_error), conditionMessage(local_error)),
      "a damaged file fails on the cluster as it does locally")
mixed <- c(files[1], damaged)
here <- warnings_of(range_metrics(mixed, on_error = "warn"))
there <- warnings_of(future_lapply(mixed, function(f) {
  ternwick::range_metrics(f, threads = 1, on_error = "warn")
}))
there_rows <- do.call(rbind, Map(with_file, mixed, there$value))
check(identical(plain(there_rows), plain(here$value)) &&
        identical(there$warnings, here$warnings) && length(here$warnings) == 1,
      "on_error = \"warn\" leaves the damaged file out with the local warning")

# A job that Slurm kills is an error, never an empty result.
doomed <- future({
  Sys.sleep(300)
  ternwick::range_metrics(files[[1]], threads = 1)
})
running <- character()
for (i in 1:600) {
  running <- system2("squeue", c("--noheader", "--states=RUNNING", "--format=%i"),
                     stdout = TRUE)
  if (length(running) > 0) break
  Sys.sleep(0.1)
}
system2("scancel", running)
outcome <- tryCatch(value(doomed), error = identity)
check(length(running) == 1 && inherits(outcome, "error"),
      sprintf("a job cancelled by scancel is an error (%s)",
              if (inherits(outcome, "error")) conditionMessage(outcome)[1] else "a value"))

plan(sequential)
if (failures > 0) quit(status = 1)
