# Files spread over R's future framework: two local worker processes.
if (requireNamespace("future", quietly = TRUE) &&
    requireNamespace("future.apply", quietly = TRUE)) {
  extdata <- function(name) system.file("extdata", name, package = "ternwick")
  files <- c(extdata("heathland.mp"), extdata("fenland-windows.mp"))
  old <- future::plan(future::multisession, workers = 2)
  parts <- future.apply::future_lapply(files, range_metrics, start_year = 2000, threads = 1)
  future::plan(old)
  expect_identical(parts, lapply(files, range_metrics, start_year = 2000))
}
