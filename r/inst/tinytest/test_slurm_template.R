# The Slurm template ships with the package, and no resource value can reach the job
# script as a command or an option.
expect_true(file.exists(slurm_template()))
if (requireNamespace("brew", quietly = TRUE)) {
  render <- function(resources) {
    env <- new.env()
    env$resources <- resources
    env$job.name <- "job; rm -rf ~"
    env$log.file <- "/tmp/a b.log"
    env$uri <- "/tmp/x'$(y).rds"
    lines <- utils::capture.output(result <- brew::brew(slurm_template(), envir = env),
                                   type = "output")
    list(lines = lines, failed = inherits(result, "try-error") || inherits(result, "error"))
  }
  good <- render(list(walltime = 90, memory = 512, ncpus = 2, partition = "main"))
  expect_false(good$failed)
  for (line in c("#SBATCH --job-name=job__rm_-rf__", "#SBATCH --time=2",
                 "#SBATCH --mem-per-cpu=512", "#SBATCH --cpus-per-task=2",
                 "#SBATCH --partition=main")) {
    expect_true(line %in% good$lines, info = line)
  }
  # The registry path reaches R as it is, quoted against the shell.
  exec <- grep("^exec ", good$lines, value = TRUE)
  expect_equal(length(exec), 1L)
  expect_true(grepl("\\$(y)", exec, fixed = TRUE))
  for (bad in list(list(partition = "main --wrap=reboot"), list(walltime = "1; reboot"),
                   list(memory = -1), list(ncpus = 1.5))) {
    rendered <- suppressMessages(suppressWarnings(render(bad)))
    expect_false(any(grepl("reboot|^exec", rendered$lines)), info = deparse(bad))
  }
}
