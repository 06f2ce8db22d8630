#' ternwick: metapopulation model files and range metrics as data frames
#'
#' Reads the plain-text model files of spatially explicit metapopulation models and
#' measures how a population's range moves over time. Every function takes one path or
#' a vector of paths; with several paths the files are read at once on `threads` C++
#' threads, and the result gains a leading `file` column. The numbers are those of the
#' command-line tools `Ternwick` and `TernwickRange`, exactly.
#'
#' Coordinates are map units as the model file gives them (scaled by `cell_size` in
#' [range_metrics()]). Populations are the means over the model's replications, as the
#' file stores them; `sd`, `min` and `max` are their spread across replications.
#'
#' Failures of a file (it cannot be opened, it is a pipe or device and not a regular
#' file, it is not a model file, it is cut short) are R errors with the message of the
#' library, conditions of class `ternwick_file_error` (cannot open or read),
#' `ternwick_format_error` (a malformed or damaged model) or `ternwick_argument_error`,
#' each also `ternwick_error`, with fields `file` and `line` (`NA` when not known). Any path that `file.exists()` finds opens, whatever the encoding of its
#' name. With `on_error = "warn"` the files
#' that fail are left out with a warning each, and the others are read. Notes (a model
#' saved before it was run, a smoothing window longer than the years) are messages.
#'
#' Options: `ternwick.threads` sets the default number of threads, `ternwick.tibble`
#' (TRUE) makes every function return a tibble when the tibble package is installed.
#' @keywords internal
#' @useDynLib ternwick, .registration = TRUE
"_PACKAGE"

# The tables of the C++ side, by their code.
.tables <- c(long = 0L, totals = 1L, about = 2L, patches = 3L, metrics = 4L)

# What the package remembers within a session.
.state <- new.env(parent = emptyenv())

# The threads of a call that gives none: the option ternwick.threads, else the number of
# cores, which is asked once a session (asking starts a process on some systems, which
# would cost a small file more than its reading).
# A number given by the caller is passed on as it is, for the library to check.
.threads <- function(threads) {
  if (!is.null(threads)) return(threads)
  threads <- getOption("ternwick.threads")
  if (is.null(threads)) {
    if (is.null(.state$cores)) .state$cores <- parallel::detectCores()
    threads <- .state$cores
  }
  if (length(threads) != 1L || is.na(threads) || threads < 1) 1L else as.integer(threads)
}

.settings <- function(start_year = 1, proportion = 0.1, axis = "Y", smooth = "none",
                      clean = NULL, occupied_above = 0, cell_size = NULL, unit = "km",
                      y_up = FALSE, order = "name") {
  list(start_year = start_year, proportion = proportion, axis = axis, smooth = smooth,
       clean = clean, occupied_above = occupied_above, cell_size = cell_size,
       unit = unit, y_up = y_up, order = order)
}

# A failure as an R condition of its kind: class "ternwick_file_error" (cannot open or
# read), "ternwick_format_error" (a malformed or damaged model) or
# "ternwick_argument_error", then "ternwick_error", "error", "condition"; with the model
# file and the line where known (NA otherwise).
.condition <- function(message, kind, file = NA_character_, line = NA_integer_) {
  classes <- c(if (nzchar(kind)) paste0("ternwick_", kind, "_error"), "ternwick_error",
               "error", "condition")
  structure(class = classes,
            list(message = message, call = NULL, file = file, line = line))
}

.read <- function(path, table, settings, threads, on_error, tibble) {
  on_error <- match.arg(on_error, c("stop", "warn"))
  if (!is.character(path) || length(path) == 0L) {
    stop(.condition("path must be one or more file paths", "argument"))
  }
  result <- .Call(ternwick_read, path, .tables[[table]], settings,
                  as.numeric(.threads(threads)), on_error == "stop")
  if (!is.null(result$error)) {
    stop(.condition(result$error, result$kind, result$file, result$line))
  }
  for (note in result$notes) message(sub("\n$", "", note))
  if (length(result$messages) > 0L) {
    if (on_error == "stop") {
      stop(.condition(result$messages[[1L]], result$kinds[[1L]], result$failed[[1L]],
                      result$lines[[1L]]))
    }
    for (failure in result$messages) warning(failure, call. = FALSE)
  }
  table <- result$table
  if (!is.null(table$simulated_at_time)) {
    table$simulated_at_time <- as.POSIXct(table$simulated_at_time,
                                          format = "%Y-%m-%dT%H:%M:%S", tz = "UTC")
  }
  if (isTRUE(tibble) || (is.null(tibble) && isTRUE(getOption("ternwick.tibble")))) {
    if (!requireNamespace("tibble", quietly = TRUE)) {
      stop("tibble = TRUE needs the tibble package", call. = FALSE)
    }
    table <- tibble::as_tibble(table)
  }
  table
}

#' Read a model file as a long table: one row per patch and year
#'
#' @param path One path or a vector of paths of model files. With more than one, the
#'   result gains a leading `file` column (the path as given).
#' @param start_year The year of the first population of every file.
#' @param order The order of the patches: `"index"` (default), as the file's patch
#'   list gives them, or `"name"`, by name byte by byte (as `TernwickRange --patches`
#'   writes them).
#' @param threads How many files are read at once. `NULL` (default) takes the option
#'   `ternwick.threads`, else the number of cores. Use 1 inside parallel workers.
#' @param on_error `"stop"` (default): the first file that fails is an error.
#'   `"warn"`: files that fail are left out, with a warning each.
#' @param tibble `TRUE` for a tibble (needs the tibble package); `NULL` (default)
#'   follows the option `ternwick.tibble`.
#' @return A data frame with the columns `patch` (the patch's name, UTF-8), `index`
#'   (its number in the file's patch list, an integer), `x` and `y` (its coordinates in
#'   map units), `year` (an integer where every year fits, else a double),
#'   `population` (the mean population over the replications) and `sd`, `min` and
#'   `max` (the spread across replications; `NA` when the file does not hold them).
#'   Rows run patch by patch in the order of the file's patch list (or by name, with
#'   `order = "name"`), and year by year within a patch. A model saved before it was
#'   run gives no rows (and a message).
#' @examples
#' file <- system.file("extdata", "heathland.mp", package = "ternwick")
#' patches <- read_mp(file, start_year = 2000)
#' head(patches)
#' @export
read_mp <- function(path, start_year = 1, order = c("index", "name"), threads = NULL,
                    on_error = c("stop", "warn"), tibble = NULL) {
  order <- match.arg(order)
  .read(path, "long", .settings(start_year = start_year, order = order), threads, on_error,
        tibble)
}

#' The model's own totals and occupancy, year by year
#'
#' @inheritParams read_mp
#' @return A data frame with one row per time step: `year`, then `mean`, `sd`, `min`
#'   and `max` of the total population across replications (the file's "Pop. ALL"
#'   section), and `occupied_mean`, `occupied_sd`, `occupied_min` and `occupied_max`
#'   of the number of occupied patches. `NA` where the file does not hold a value.
#' @examples
#' mp_totals(system.file("extdata", "heathland.mp", package = "ternwick"), 2000)
#' @export
mp_totals <- function(path, start_year = 1, threads = NULL,
                      on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "totals", .settings(start_year = start_year), threads, on_error, tibble)
}

#' One record about each model run
#'
#' @inheritParams read_mp
#' @return A data frame with one row per file: `file`, `version` (of the program that
#'   wrote it), `title`, `simulated_at` (the date and time of the run as the file
#'   writes it, month/day/year), `simulated_at_time` (the same as a date-time,
#'   `POSIXct`; the file gives no time zone, so it is the local time of the run, held
#'   as UTC; `NA` when the text does not read as a date and time), `replications`, `time_steps`, `patches` (the
#'   number of patches), `ema` (expected minimum abundance: the mean over
#'   replications of each run's smallest total population), `sdma` (its standard
#'   deviation), `mean_max` and `mean_terminal` (the mean largest and last total
#'   population). Texts the file does not hold are `NA`, numbers it cannot give are
#'   `NA` or `NaN`.
#' @examples
#' mp_about(system.file("extdata", "heathland.mp", package = "ternwick"))
#' @export
mp_about <- function(path, threads = NULL, on_error = c("stop", "warn"),
                     tibble = NULL) {
  .read(path, "about", .settings(), threads, on_error, tibble)
}

#' The patch list of a model file
#'
#' @inheritParams read_mp
#' @return A data frame with one row per patch: `patch` (its name), `index` (its
#'   number in the file's patch list) and `x` and `y` (its coordinates in map units),
#'   in the order of the patch list, or by name with `order = "name"`.
#' @examples
#' mp_patches(system.file("extdata", "heathland.mp", package = "ternwick"))
#' @export
mp_patches <- function(path, order = c("index", "name"), threads = NULL,
                       on_error = c("stop", "warn"), tibble = NULL) {
  order <- match.arg(order)
  .read(path, "patches", .settings(order = order), threads, on_error, tibble)
}

#' Yearly range metrics: centroids, edges, area and movement
#'
#' The same table as `TernwickRange`'s CSV, with the same numbers.
#'
#' @inheritParams read_mp
#' @param proportion The share of each year's total population gathered from each end
#'   of `axis` for the edge centroids (above 0, at most 1).
#' @param axis `"X"` or `"Y"`: the axis along which the edges are taken.
#' @param smooth `"none"`, `"median:N"`, `"mean:N"` (a window of N years) or `"exp:A"`
#'   (exponential smoothing with weight A from 0 to 1), applied to every centroid
#'   series.
#' @param clean `NULL`, or a run length N: patches that never have N adjacent recorded
#'   years of nonzero population are dropped first.
#' @param occupied_above A patch is occupied when its population is above this
#'   (default 0); it shapes `occupied`, `mcp_area` and the plain centroid.
#' @param cell_size `NULL` (map units), or the size of one map unit in `unit`: every
#'   coordinate is scaled by it, and areas by its square.
#' @param unit `"m"` or `"km"`, the unit of `cell_size`.
#' @param y_up `TRUE` when y grows upward on the map; bearings follow it.
#' @return A data frame with one row per year: `year`, `total` (population),
#'   `occupied` (patches), `mean_x`/`mean_y` (centroid of occupied patches),
#'   `weighted_x`/`weighted_y` (population-weighted centroid), `low_x`/`low_y` and
#'   `high_x`/`high_y` (centroids of the trailing and leading edge along `axis`),
#'   `mcp_area` (area of the minimum convex polygon around occupied patches, in
#'   squared units), `shift_x`/`shift_y` (change of the weighted centroid from the
#'   year before), and for the weighted, low and high centroids the `distance` moved
#'   since the last year with a position, the `speed` (distance per year) and the
#'   `bearing` (degrees clockwise from the top of the map), plus
#'   `weighted_displacement` (straight distance from its first position). Coordinates
#'   and distances are in map units, or in `unit` with `cell_size`. `NA` where a value
#'   does not exist (no population, the first year, a smoothing window not yet full).
#' @examples
#' file <- system.file("extdata", "heathland.mp", package = "ternwick")
#' metrics <- range_metrics(file, start_year = 2000, smooth = "median:3")
#' plot(metrics$year, metrics$weighted_y, type = "l")
#' @export
range_metrics <- function(path, start_year = 1, proportion = 0.1, axis = "Y",
                          smooth = "none", clean = NULL, occupied_above = 0,
                          cell_size = NULL, unit = "km", y_up = FALSE,
                          threads = NULL, on_error = c("stop", "warn"),
                          tibble = NULL) {
  settings <- .settings(start_year, proportion, axis, smooth, clean, occupied_above,
                        cell_size, unit, y_up)
  .read(path, "metrics", settings, threads, on_error, tibble)
}
