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

# The levels of a `category` column (mp_columns()), lowest first: the red-list categories.
.category_levels <- c("none", "VU", "EN", "CR")

.settings <- function(start_year = 1, proportion = 0.1, axis = "Y", smooth = "none",
                      clean = NULL, occupied_above = 0, cell_size = NULL, unit = "km",
                      y_up = FALSE, order = "index", thresholds = NULL, aoo_cell = NULL,
                      quantiles = c(0.05, 0.5, 0.95), along = NULL, generation_time = NULL,
                      mature_share = 1, years_per_step = NULL) {
  list(start_year = start_year, proportion = proportion, axis = axis, smooth = smooth,
       clean = clean, occupied_above = occupied_above, cell_size = cell_size,
       unit = unit, y_up = y_up, order = order, thresholds = thresholds,
       aoo_cell = aoo_cell, quantiles = quantiles, along = along,
       generation_time = generation_time, mature_share = mature_share,
       years_per_step = years_per_step)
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

# A file left out with on_error = "warn", as a warning of class "ternwick_warning" with
# the fields of the failure: file, kind ("file", "format", "argument" or ""), line.
.warning <- function(message, kind, file, line) {
  structure(class = c("ternwick_warning", "warning", "condition"),
            list(message = message, call = NULL, file = file, kind = kind, line = line))
}

.read <- function(path, table, settings, threads, on_error, tibble, across = FALSE) {
  on_error <- match.arg(on_error, c("stop", "warn"))
  if (!is.character(path) || length(path) == 0L) {
    stop(.condition("path must be one or more file paths", "argument"))
  }
  # Checked here, so that no coercion warning (an error under options(warn = 2)) can
  # come from inside the compiled code.
  threads <- .threads(threads)
  if (!is.numeric(threads) || length(threads) != 1L || is.na(threads)) {
    stop(.condition("threads must be a number from 1 to 4096", "argument"))
  }
  # Each file is named by the place of its path's first mention, mapped back below to
  # the path as given, so that `file` holds the caller's own strings unchanged.
  labels <- as.character(match(path, path) - 1L)
  shown <- function(label) path[as.integer(label) + 1L]
  result <- .Call(ternwick_read, path, labels, table, settings, as.numeric(threads),
                  on_error == "stop", isTRUE(across))
  if (!is.null(result$error)) {
    stop(.condition(result$error, result$kind, result$file, result$line))
  }
  for (note in result$notes) message(sub("\n$", "", note))
  failures <- data.frame(file = shown(result$failed), kind = as.character(result$kinds),
                         line = as.integer(result$lines),
                         message = as.character(result$messages), stringsAsFactors = FALSE)
  if (nrow(failures) > 0L) {
    if (on_error == "stop") {
      stop(.condition(failures$message[[1L]], failures$kind[[1L]], failures$file[[1L]],
                      failures$line[[1L]]))
    }
    for (i in seq_len(nrow(failures))) {
      warning(.warning(failures$message[[i]], failures$kind[[i]], failures$file[[i]],
                       failures$line[[i]]))
    }
  }
  declared <- mp_columns(if (isTRUE(across)) "across-files" else table)
  table <- result$table
  if ("file" %in% names(table)) {
    if (is.factor(table$file)) {
      levels(table$file) <- shown(levels(table$file))
    } else {
      table$file <- shown(table$file)
    }
  }
  for (name in declared$column[declared$type == "category"]) {
    table[[name]] <- factor(as.character(table[[name]]), levels = .category_levels,
                            ordered = TRUE)
  }
  for (name in declared$column[declared$type == "date-time"]) {
    table[[name]] <- as.POSIXct(table[[name]], format = "%Y-%m-%dT%H:%M:%S", tz = "UTC")
  }
  if (isTRUE(tibble) || (is.null(tibble) && isTRUE(getOption("ternwick.tibble")))) {
    if (!requireNamespace("tibble", quietly = TRUE)) {
      stop("tibble = TRUE needs the tibble package", call. = FALSE)
    }
    table <- tibble::as_tibble(table)
  }
  if (on_error == "warn") attr(table, "failures") <- failures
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
#'   `"warn"`: files that fail are left out, with a warning each (of class
#'   `ternwick_warning`, with the fields `file`, `kind` and `line`), and the table has
#'   the attribute `failures`: a data frame of `file`, `kind`, `line` and `message`, one
#'   row a file left out.
#' @param tibble `TRUE` for a tibble (needs the tibble package); `NULL` (default)
#'   follows the option `ternwick.tibble`.
#' @param inputs `TRUE` adds each patch's `carrying_capacity` and `initial_abundance`
#'   (from its line in the patch list, [mp_patches()]) to every row.
#' @return A data frame with the columns below. Whole numbers are integers where every
#'   value fits, else doubles. Rows run patch by patch in the order of the file's patch
#'   list (or by name, with `order = "name"`), and year by year within a patch. A model
#'   saved before it was run gives no rows (and a message).
#' @template columns-long
#' @examples
#' file <- system.file("extdata", "heathland.mp", package = "ternwick")
#' patches <- read_mp(file, start_year = 2000)
#' head(patches)
#' @export
read_mp <- function(path, start_year = 1, order = c("index", "name"), threads = NULL,
                    on_error = c("stop", "warn"), tibble = NULL, inputs = FALSE) {
  order <- match.arg(order)
  if (!isTRUE(inputs) && !isFALSE(inputs)) {
    stop(.condition("inputs must be TRUE or FALSE", "argument"))
  }
  .read(path, if (inputs) "long-inputs" else "long",
        .settings(start_year = start_year, order = order), threads, on_error, tibble)
}

#' The model's own totals and occupancy, year by year
#'
#' @inheritParams read_mp
#' @return A data frame with one row per time step, from the file's "Pop. ALL" and
#'   "Occupancy" sections, with the columns below. `NA` where the file does not hold a
#'   value.
#' @template columns-totals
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
#' @param generation_time The generation time in years, which lengthens the red-list
#'   horizons (3 generations, ...). `NULL` (default): the first stage matrix's generation
#'   time, the mean age of the parents ([mp_matrix_summary()]), times the years of a time
#'   step, as the IUCN guidelines define generation length; `0` with a note where the file
#'   has none. `"auto"` asks for it (an error where there is none); `0` keeps the horizons
#'   fixed numbers of years; a number is the generation time.
#' @param mature_share The share of the total population that is mature, for criterion C1
#'   (default 1: the total stands in for the mature individuals).
#' @param years_per_step The years of a time step. `NULL` (default): the file's own time
#'   step (lines 36 and 37), which must be in years.
#' @return A data frame with one row per file and the columns below. `simulated_at` is
#'   the file's own text (month/day/year); `simulated_at_time` is `POSIXct`: the file
#'   gives no time zone, so it is the local time of the run, held as UTC. Texts the file
#'   does not hold are `NA`, numbers it cannot give are `NA` or `NaN`.
#' @template columns-about
#' @examples
#' mp_about(system.file("extdata", "heathland.mp", package = "ternwick"))
#' @export
mp_about <- function(path, start_year = 1, generation_time = NULL, mature_share = 1,
                     years_per_step = NULL, threads = NULL, on_error = c("stop", "warn"),
                     tibble = NULL) {
  .read(path, "about", .settings(start_year = start_year, generation_time = generation_time,
                                 mature_share = mature_share, years_per_step = years_per_step),
        threads, on_error, tibble)
}

#' The patch list of a model file
#'
#' @inheritParams read_mp
#' @return A data frame with one row per patch, in the order of the patch list, or by
#'   name with `order = "name"`, with the columns below: the name, the index, the
#'   coordinates and every other field of the patch's line, by position. A number field
#'   that is empty or does not read as a number is `NA`, as is an empty text field;
#'   `include_in_total` is logical (`NA` for anything but TRUE or FALSE); a line with
#'   fewer fields gives `NA` for the rest.
#' @template columns-patch-list
#' @examples
#' mp_patches(system.file("extdata", "heathland.mp", package = "ternwick"))
#' @export
mp_patches <- function(path, order = c("index", "name"), threads = NULL,
                       on_error = c("stop", "warn"), tibble = NULL) {
  order <- match.arg(order)
  .read(path, "patch-list", .settings(order = order), threads, on_error, tibble)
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
#' @param aoo_cell `NULL` (2 km with `cell_size`, else no AOO), or the side of the cells
#'   of the area of occupancy in the output unit (map units, or `unit` with `cell_size`).
#' @param quantiles The quantiles of the `x_qNN`, `y_qNN` and `along_qNN` columns, each
#'   above 0 and below 1.
#' @param along `NULL`, or a bearing in degrees clockwise from the top of the map: adds
#'   `along_qNN`, the quantiles of the position along it.
#' @return A data frame with one row per year and the columns below. Coordinates and
#'   distances are in map units, or in `unit` with `cell_size`. `NA` where a value does
#'   not exist (no population, the first year, a smoothing window not yet full).
#' @template columns-metrics
#' @examples
#' file <- system.file("extdata", "heathland.mp", package = "ternwick")
#' metrics <- range_metrics(file, start_year = 2000, smooth = "median:3")
#' plot(metrics$year, metrics$weighted_y, type = "l")
#' @export
range_metrics <- function(path, start_year = 1, proportion = 0.1, axis = "Y",
                          smooth = "none", clean = NULL, occupied_above = 0,
                          cell_size = NULL, unit = "km", y_up = FALSE,
                          threads = NULL, on_error = c("stop", "warn"),
                          tibble = NULL, aoo_cell = NULL, quantiles = c(0.05, 0.5, 0.95),
                          along = NULL) {
  settings <- .settings(start_year, proportion, axis, smooth, clean, occupied_above,
                        cell_size, unit, y_up, aoo_cell = aoo_cell, quantiles = quantiles,
                        along = along)
  .read(path, "metrics", settings, threads, on_error, tibble)
}

#' The setting lines of a model file, as written
#'
#' @inheritParams read_mp
#' @return A data frame of the lines 7 to 44 of a file in the modelling program's
#'   layout, as the file writes them (UTF-8), with the columns below; other files give no
#'   rows. [mp_about()] names four of them: `replications_asked` (line 7), `duration`
#'   (8), `time_step_size` (36) and `time_step_unit` (37).
#' @template columns-settings
#' @examples
#' head(mp_settings(system.file("extdata", "marsh-run.mp", package = "ternwick")))
#' @export
mp_settings <- function(path, threads = NULL, on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "settings", .settings(), threads, on_error, tibble)
}

#' Risk curves: the shares of replications at or below, or above, each threshold
#'
#' @inheritParams read_mp
#' @param thresholds `NULL` (default): 101 thresholds, `i * M / 100` for `i` in 0 to
#'   100, `M` the largest maximum of the replications; or numbers, each once, taken in
#'   ascending order.
#' @return A data frame with one row per threshold, from the file's "Min.  Max.  Ter."
#'   lines: the minimum at or below (as the file's own "Time to cross" counts), the
#'   terminal abundance at or below, the maximum strictly above; the columns below. A file without those lines gives no rows at the
#'   default thresholds and `NA` shares at thresholds given.
#' @template columns-risk
#' @examples
#' \dontrun{
#' risk <- mp_risk("run.mp")
#' plot(risk$threshold, risk$interval_extinction, type = "s",
#'      xlab = "threshold (individuals)", ylab = "risk of falling below")
#' }
#' @export
mp_risk <- function(path, thresholds = NULL, threads = NULL, on_error = c("stop", "warn"),
                    tibble = NULL) {
  .read(path, "risk", .settings(thresholds = thresholds), threads, on_error, tibble)
}

#' Time to quasi-extinction: one row per line of "Time to cross"
#'
#' @inheritParams read_mp
#' @return A data frame with the columns below. Each line covers the crossing step of
#'   the run (`crossing_step` of [mp_about()]) in time steps, from `start_year`; the
#'   shares are of the run's replications, alone and summed over the lines so far. A
#'   file without "Time to cross" or without its "(pop mgmnt)" step gives no rows.
#' @template columns-quasi-extinction
#' @examples
#' \dontrun{
#' q <- mp_quasi_extinction("run.mp", start_year = 2000)
#' plot(q$year_to, q$quasi_extinction_cumulative, type = "s")
#' }
#' @export
mp_quasi_extinction <- function(path, start_year = 1, threads = NULL,
                                on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "quasi-extinction", .settings(start_year = start_year), threads, on_error,
        tibble)
}

#' Each population's local occupancy, local extinction and occupied years
#'
#' @inheritParams read_mp
#' @return A data frame with one row per patch, in patch-list order, and the columns
#'   below: the file's "Local Occupancy" and "LocExtDur" lines as written (`NA` where it
#'   has none), and the first and last year whose mean population is above 0.
#' @template columns-patch-summary
#' @examples
#' mp_patch_summary(system.file("extdata", "heathland.mp", package = "ternwick"), 2000)
#' @export
mp_patch_summary <- function(path, start_year = 1, threads = NULL,
                             on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, "patch-summary", .settings(start_year = start_year), threads, on_error, tibble)
}

#' Any table by its name, and a table summarised across files
#'
#' `mp_table()` is the function under the named ones: `mp_table(path, "risk")` is
#' `mp_risk(path)`. `mp_across_files()` summarises a table's numbers across many files,
#' as `TernwickRange --across-files` writes them: led by the columns that name the
#' table's rows (the year of the metrics, the threshold of the risk curves, the patch of
#' the patch summary), one row a key and number column (`metric`), with `n` (the files
#' with a value), `mean`, `sd` (n - 1), `min`, `q025`, `median`, `q975` (R's type 7) and
#' `max`.
#'
#' @inheritParams read_mp
#' @param table The name of a table, as [mp_columns()] lists them (`"metrics"`,
#'   `"risk"`, `"patch-summary"`, ...).
#' @param ... The table's settings, as its named function takes them: `start_year`,
#'   `thresholds` (give them for the risk curves across files, since the default ones
#'   differ from file to file), `smooth`, `order`, ...
#' @return A data frame: the table, or its summary across the files.
#' @examples
#' files <- system.file("extdata", c("heathland.mp", "fenland-windows.mp"),
#'                      package = "ternwick")
#' head(mp_table(files, "totals", start_year = 2000))
#' head(mp_across_files(files, "metrics", start_year = 2000))
#' @export
mp_table <- function(path, table, ..., threads = NULL, on_error = c("stop", "warn"),
                     tibble = NULL) {
  .read(path, .named(table), .settings(...), threads, on_error, tibble)
}

#' @rdname mp_table
#' @export
mp_across_files <- function(path, table = "metrics", ..., threads = NULL,
                            on_error = c("stop", "warn"), tibble = NULL) {
  .read(path, .named(table), .settings(...), threads, on_error, tibble, across = TRUE)
}

# `table` when it names a table of the catalog that is made from files.
.named <- function(table) {
  tables <- setdiff(unique(mp_columns()$table), "across-files")
  if (!is.character(table) || length(table) != 1L || !table %in% tables) {
    stop(.condition(paste0("No table is called '", paste(table, collapse = " "),
                           "'; the tables are ", paste(tables, collapse = ", ")), "argument"))
  }
  table
}

#' The columns of every table, as the library declares them
#'
#' @param table `NULL` for every table, or the name of one: `"long"` ([read_mp()]),
#'   `"totals"` ([mp_totals()]), `"about"` ([mp_about()]), `"patch-list"`
#'   ([mp_patches()]), `"metrics"` ([range_metrics()]), `"risk"` ([mp_risk()]),
#'   `"quasi-extinction"` ([mp_quasi_extinction()]), `"patch-summary"`
#'   ([mp_patch_summary()]), `"settings"` ([mp_settings()]), `"replications"`
#'   ([mp_replications()]), `"long-inputs"`
#'   ([read_mp()] with `inputs = TRUE`), or one of the command line's own tables
#'   (`"patches"`, `"across-files"`).
#' @return A data frame with one row per column: `table`, `column`, `type` (`whole`,
#'   `number`, `text` or `date-time`), `unit` (lengths are map units, or the `unit` of
#'   `cell_size`), `meaning`, and `may_be_missing` (whether a whole or text column may
#'   hold `NA`; number columns may always hold it).
#' @examples
#' mp_columns("metrics")[, c("column", "unit", "meaning")]
#' @export
mp_columns <- function(table = NULL) {
  if (is.null(.state$columns)) .state$columns <- .Call(ternwick_columns)
  columns <- .state$columns
  if (is.null(table)) return(columns)
  if (!is.character(table) || length(table) != 1L || !table %in% columns$table) {
    stop(.condition(paste0("No table is called '", paste(table, collapse = " "),
                           "'; the tables are ",
                           paste(unique(columns$table), collapse = ", ")), "argument"))
  }
  columns <- columns[columns$table == table, , drop = FALSE]
  rownames(columns) <- NULL
  columns
}

#' Draw the range of a model file as a picture and an interactive view
#'
#' Writes the picture (SVG) and the interactive view (one self-contained HTML page) of
#' the model `path`, as `TernwickRange --svg/--html` writes them, byte for byte: the map
#' of the patches with the centroids' and edges' paths, the total population with the
#' red-list band, the area of the minimum convex polygon and, for a run with results,
#' the risk of decline. Each file is written whole through a temporary file beside it; a
#' picture never replaces the model file, the other picture, or anything but a regular
#' file.
#'
#' @inheritParams range_metrics
#' @inheritParams mp_about
#' @param path One model file.
#' @param svg,html The files to write, each `NULL` or one path; give one or both.
#' @param title The title; `NULL` (default): "Range dynamics of" and the file's name.
#' @param subtitle `FALSE` leaves out the line of settings under the title.
#' @param overwrite `TRUE` lets a picture replace an existing file that holds a model
#'   (never `path` itself); `FALSE` (default) refuses to.
#' @return The paths written, invisibly.
#' @examples
#' out <- tempfile(fileext = ".svg")
#' mp_picture(system.file("extdata", "heathland.mp", package = "ternwick"), 2000, svg = out)
#' @export
mp_picture <- function(path, start_year = 1, svg = NULL, html = NULL, title = NULL,
                       subtitle = TRUE, proportion = 0.1, axis = "Y", smooth = "none",
                       clean = NULL, occupied_above = 0, cell_size = NULL, unit = "km",
                       y_up = FALSE, generation_time = NULL, mature_share = 1,
                       years_per_step = NULL, overwrite = FALSE) {
  if (!isTRUE(subtitle) && !isFALSE(subtitle)) {
    stop(.condition("subtitle must be TRUE or FALSE", "argument"))
  }
  .flag(overwrite, "overwrite")
  settings <- .settings(start_year, proportion, axis, smooth, clean, occupied_above,
                        cell_size, unit, y_up, generation_time = generation_time,
                        mature_share = mature_share, years_per_step = years_per_step)
  result <- .Call(ternwick_picture, path, settings, svg, html, title, !subtitle, overwrite)
  if (is.list(result) && !is.null(result$error)) {
    stop(.condition(result$error, result$kind, result$file, result$line))
  }
  for (note in result) if (nzchar(note)) message(sub("\n$", "", note))
  invisible(c(svg, html))
}

#' Write model files as one NetCDF study
#'
#' Writes what `TernwickRange --netcdf` writes: one NetCDF-4 file (CF-1.8) with the
#' dimensions `file`, `year` and `patch` and their coordinates. Its variables are the
#' populations of the patch blocks (`population`, `population_sd`, `population_min`,
#' `population_max`: file, year, patch), the coordinates `x` and `y` (file, patch), every
#' number column of [range_metrics()] (file, year), the columns of [mp_about()] (file)
#' and, with `thresholds`, the risk curves of [mp_risk()] (file, threshold). Each has
#' `units`, `long_name` and `_FillValue` for missing values. The variables are chunked by
#' file and compressed. Every file must have the first file's patches, by name in order,
#' and the same years; a file without results has missing values. The study is written
#' to a temporary file beside `out` and renamed at the end: a failure leaves no `out`.
#' Open it with `ncdf4::nc_open()` (or `terra`, or xarray in Python).
#' @param path The model files, in the order of the `file` dimension.
#' @param out The NetCDF file to write; never one of `path`, never anything but a
#'   regular file, and a file that holds a model only with `overwrite = TRUE`.
#' @param start_year The year of the first population of every file.
#' @param thresholds The thresholds of the risk curves; `NULL` (default): none.
#' @param threads Files read at once; `NULL`: the option `ternwick.threads`, else the
#'   number of cores.
#' @inheritParams range_metrics
#' @param order `"index"` (default) or `"name"`: the order of the `patch` dimension.
#' @inheritParams mp_about
#' @param overwrite `TRUE` lets `out` replace an existing file that holds a model.
#' @return `out`, invisibly.
#' @examples
#' if (ternwick::mp_has_netcdf()) {
#'   out <- tempfile(fileext = ".nc")
#'   mp_netcdf(system.file("extdata", "heathland.mp", package = "ternwick"), out, 2000)
#' }
#' @export
mp_netcdf <- function(path, out, start_year = 1, thresholds = NULL, threads = NULL,
                      proportion = 0.1, axis = "Y", smooth = "none", clean = NULL,
                      occupied_above = 0, cell_size = NULL, unit = "km", y_up = FALSE,
                      aoo_cell = NULL, quantiles = c(0.05, 0.5, 0.95), along = NULL,
                      order = "index", generation_time = NULL, mature_share = 1,
                      years_per_step = NULL, overwrite = FALSE) {
  .flag(overwrite, "overwrite")
  if (!mp_has_netcdf()) {
    stop(.condition(paste("this build of the ternwick package has no NetCDF support:",
                          "install it where the NetCDF library is (Debian: libnetcdf-dev)"),
                    "argument"))
  }
  settings <- .settings(start_year, proportion, axis, smooth, clean, occupied_above,
                        cell_size, unit, y_up, order = order, thresholds = thresholds,
                        aoo_cell = aoo_cell, quantiles = quantiles, along = along,
                        generation_time = generation_time, mature_share = mature_share,
                        years_per_step = years_per_step)
  source <- paste0("Ternwick ", utils::packageVersion("ternwick"), " (R package)")
  history <- sprintf("ternwick::mp_netcdf(%d files, \"%s\")", length(path),
                     if (is.character(out) && length(out) == 1) out else "?")
  threads <- .threads(threads)
  if (!is.numeric(threads)) {
    stop(.condition("threads must be a whole number from 1 to 4096", "argument"))
  }
  result <- .Call(ternwick_netcdf, path, out, settings, as.numeric(threads), source, history,
                  overwrite)
  if (is.list(result) && !is.null(result$error)) {
    stop(.condition(result$error, result$kind, result$file, result$line))
  }
  for (note in result) if (nzchar(note)) message(sub("\n$", "", note))
  invisible(out)
}

#' Whether this build writes NetCDF studies
#'
#' [mp_netcdf()] needs the NetCDF library when the package is built.
#' @return `TRUE` or `FALSE`.
#' @examples
#' mp_has_netcdf()
#' @export
mp_has_netcdf <- function() .Call(ternwick_has_netcdf)

#' Write an edited model file
#'
#' Writes the model `path` (a file in the program's layout) to `out` with the values
#' that `edits` name changed, and every other byte as it was: line ends, the byte after
#' `map=`, trailing spaces, comments, the title and every other line. The engine is
#' `TernwickEdit`'s, and writes the same bytes.
#'
#' Each edit is `TARGET=VALUE`, or `TARGET*=FACTOR` to multiply the value now written:
#' `replications`, `duration`, `quasi_extinction_threshold`, `explosion_threshold`,
#' `crossing_step`; `FIELD[PATCHES]` for a field of the patch list (`rmax[*]`,
#' `carrying_capacity[3-10]`, `k_change["Frog A"]`; a field that names a series file may
#' be set to a number, which replaces the name); `stage_matrix[M](ROW,COL)` and
#' `sd_matrix[M](ROW,COL)` (row i, column j: stage j's contribution to stage i);
#' `dispersal_a`, `dispersal_b`, `dispersal_c`, `dispersal_dmax`,
#' `dispersal_matrix(ROW,COL)`, `correlation_a`, `correlation_b`, `correlation_c` and
#' `correlation_matrix(ROW,COL)` (the dispersal and correlation blocks). An
#' edited number is the shortest plain decimal that reads back exactly. With any edit,
#' or `strip_results = TRUE`, the results are left out: they belong to the inputs that
#' made them. The file is written through a temporary file beside `out`, read back and
#' checked before it is renamed into place, so a failure leaves no file.
#' @param path The model file.
#' @param out The file to write; never `path` itself.
#' @param edits A character vector of edits, one an element.
#' @param strip_results `TRUE` leaves the results out even without an edit.
#' @param overwrite `TRUE` lets `out` replace an existing file that holds a model;
#'   `FALSE` (default) refuses to.
#' @return `out`, invisibly. An interrupt (Ctrl-C) reaches R as an interrupt, after a
#'   line that says whether `out` was written whole or not at all.
#' @examples
#' out <- tempfile(fileext = ".mp")
#' mp_edit(system.file("extdata", "marsh-run.mp", package = "ternwick"), out,
#'         c("rmax[*]*=1.1", "carrying_capacity[3-5]=500", "replications=500"))
#' head(mp_patches(out)[, c("patch", "rmax", "carrying_capacity")])
#' @export
mp_edit <- function(path, out, edits = character(), strip_results = FALSE, overwrite = FALSE) {
  if (!is.character(path) || length(path) != 1L || is.na(path)) {
    stop(.condition("path must be one file path", "argument"))
  }
  if (!is.character(out) || length(out) != 1L || is.na(out)) {
    stop(.condition("out must be one file path", "argument"))
  }
  if (!is.character(edits) || anyNA(edits)) {
    stop(.condition("edits must be a character vector of edits", "argument"))
  }
  if (!isTRUE(strip_results) && !isFALSE(strip_results)) {
    stop(.condition("strip_results must be TRUE or FALSE", "argument"))
  }
  .flag(overwrite, "overwrite")
  result <- .Call(ternwick_edit, path, out, edits, strip_results, overwrite)
  if (is.list(result) && !is.null(result$error)) {
    stop(.condition(result$error, result$kind, result$file, result$line))
  }
  for (note in result) message(note)
  invisible(out)
}

# Stops unless `value` is TRUE or FALSE.
.flag <- function(value, name) {
  if (!isTRUE(value) && !isFALSE(value)) {
    stop(.condition(paste(name, "must be TRUE or FALSE"), "argument"))
  }
}

# A design given as a data frame, as list(names, columns) of text: numbers with 17
# significant digits, so that each reads back as the same double.
.design_columns <- function(design, what) {
  if (!is.data.frame(design)) stop(.condition(paste(what, "must be a data frame"), "argument"))
  columns <- lapply(design, function(column) {
    if (is.double(column)) ifelse(is.na(column), NA_character_, sprintf("%.17g", column))
    else as.character(column)
  })
  list(names = names(design), columns = unname(columns))
}

#' A Latin hypercube design between a low and a high model
#'
#' Every number that differs between `low` and `high` (the numeric fields of the patch
#' list, replications, duration, the thresholds and crossing step, the stage and sd
#' matrices' elements) varies from its low to its high value, `low + u * (high - low)`,
#' whole-number fields rounded half to even. Values share a draw by group: a patch-list
#' field for all patches (`u_rmax`), a stage matrix's first row
#' (`u_stage_matrix1_fecundity`) and its other rows (`u_stage_matrix1_survival`), an sd
#' matrix (`u_sd_matrix1`), each setting. The draws are a Latin hypercube: for each group,
#' the `n` draws fall one in each of `[k/n, (k+1)/n)`, in random order, the same for the
#' same `seed` in R, Python and `TernwickEdit --vary`. Differences that cannot vary (texts,
#' the dispersal and correlation lines) are kept as in `low`, each with a message.
#' @param low,high Two model files in the program's layout, of the same patches, stages
#'   and matrix counts.
#' @param n The number of samples (rows).
#' @param seed The seed of the draws.
#' @param draws An earlier design, whose `u_` columns are used instead of new draws:
#'   two scenarios are then paired sample by sample.
#' @return A data frame: `file` (the file name of the row, `low`'s name numbered), the
#'   draws `u_<group>`, and one column a varied value, named by its edit target
#'   (`rmax[3]`, `stage_matrix[1](2,1)`, `replications`).
#' @examples
#' run <- system.file("extdata", "marsh-run.mp", package = "ternwick")
#' low <- tempfile(fileext = ".mp")
#' mp_edit(run, low, c("rmax[*]*=0.8", "replications=20"))
#' design <- mp_vary(low, run, n = 10, seed = 1)
#' design[, 1:4]
#' @export
mp_vary <- function(low, high, n = NULL, seed = 1, draws = NULL) {
  for (path in list(low, high)) {
    if (!is.character(path) || length(path) != 1L || is.na(path)) {
      stop(.condition("low and high must each be one file path", "argument"))
    }
  }
  if (is.null(n) && is.null(draws)) stop(.condition("give n, or draws", "argument"))
  if (!is.null(n) && (!is.numeric(n) || length(n) != 1L || is.na(n))) {
    stop(.condition("n must be one whole number", "argument"))
  }
  if (!is.numeric(seed) || length(seed) != 1L || is.na(seed)) {
    stop(.condition("seed must be one whole number", "argument"))
  }
  given <- if (is.null(draws)) list(names = NULL, columns = NULL) else
    .design_columns(draws, "draws")
  result <- .Call(ternwick_vary, low, high, as.numeric(if (is.null(n)) 0 else n),
                  as.numeric(seed), given$names, given$columns)
  if (!is.null(result$error)) stop(.condition(result$error, result$kind, result$file, result$line))
  for (line in result$kept) message(line)
  design <- stats::setNames(as.data.frame(result$columns, stringsAsFactors = FALSE,
                                          col.names = seq_along(result$names)), result$names)
  for (k in seq_along(design)[-1]) design[[k]] <- as.numeric(design[[k]])
  design
}

#' Write one model file per row of a design
#'
#' Writes into `out_dir` (made if missing) one file a row of `design`, named by its
#' `file` column: `model` with the row's values set (through the engine of [mp_edit()])
#' and its results left out. A row that fails (a fraction in a whole-number field, a file
#' that exists already) is named in a warning and writes nothing; the others are written.
#' @param design A design from [mp_vary()], or a data frame of the same form.
#' @param model The model file the rows edit.
#' @param out_dir The folder to write into.
#' @param jobs How many files are written at once (default: the number of cores).
#' @param overwrite `TRUE` replaces files that exist already.
#' @return A data frame of the rows that failed: `row`, `file`, `message`, invisibly.
#'   The rows' names are checked before any file is written: a design whose rows name
#'   one file (compared case-insensitively too), a symbolic link or `model` is refused
#'   whole. An interrupt lets the files being written finish and writes no other.
#' @export
mp_write_design <- function(design, model, out_dir, jobs = NULL, overwrite = FALSE) {
  for (path in list(model, out_dir)) {
    if (!is.character(path) || length(path) != 1L || is.na(path)) {
      stop(.condition("model and out_dir must each be one path", "argument"))
    }
  }
  if (!isTRUE(overwrite) && !isFALSE(overwrite)) {
    stop(.condition("overwrite must be TRUE or FALSE", "argument"))
  }
  given <- .design_columns(design, "design")
  result <- .Call(ternwick_write_design, given$names, given$columns, model, out_dir,
                  as.numeric(.threads(jobs)), overwrite)
  if (!is.null(result$error)) stop(.condition(result$error, result$kind, result$file, result$line))
  failed <- data.frame(row = result$row, file = result$file, message = result$message,
                       stringsAsFactors = FALSE)
  for (i in seq_len(nrow(failed))) {
    warning(sprintf("row %d (%s): %s", failed$row[i], failed$file[i], failed$message[i]),
            call. = FALSE)
  }
  invisible(failed)
}

#' Every table, and the function that gives it
#'
#' The tables that the library declares, one row a table, as the command line's
#' `TernwickRange --tables` lists them: the functions of this package are made from the
#' same list.
#' @return A data frame with one row per table: `table` (its name, for [mp_table()] and
#'   [mp_columns()]), `function` (this package's function for it; `""` for the
#'   command line's own tables), `title`, `arguments` (the settings the function takes
#'   beside the path, threads and `on_error`, separated by spaces), `option` (the
#'   command line's option for it; `""` for the metrics), `keys` (how many leading
#'   columns name a row), `summarised` (whether [mp_across_files()] summarises it) and
#'   `meaning` (what a row is).
#' @examples
#' mp_tables()[, c("table", "function", "title")]
#' @export
mp_tables <- function() {
  if (is.null(.state$tables)) .state$tables <- .Call(ternwick_tables)
  .state$tables
}

#' The package's batchtools template for Slurm clusters
#'
#' A template for `future.batchtools::batchtools_slurm()`: each future runs as one
#' Slurm job on the R that submitted it. Give the job's needs as `resources`:
#' `walltime` (seconds), `memory` (MB a CPU), `ncpus` (CPUs a job, 1 by default) and
#' `partition`; each is checked before it goes into the job script, and a value that
#' is not a positive number (or, for `partition`, a plain name) is an error.
#' @return The path of the template file.
#' @examples
#' \dontrun{
#' future::plan(future.batchtools::batchtools_slurm, template = slurm_template(),
#'              resources = list(walltime = 3600, memory = 2048))
#' metrics <- future.apply::future_lapply(files, range_metrics, threads = 1)
#' }
#' @export
slurm_template <- function() {
  system.file("templates", "slurm.tmpl", package = "ternwick", mustWork = TRUE)
}
