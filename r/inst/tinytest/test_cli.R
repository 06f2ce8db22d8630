# The same numbers as the command-line tool, on generated model files in the layout of
# the modelling program. Runs where the tool and the generator are given (CI):
# TERNWICK_RANGE names the TernwickRange binary, TERNWICK_GENERATOR the generator script.
tool <- Sys.getenv("TERNWICK_RANGE")
generator <- Sys.getenv("TERNWICK_GENERATOR")
if (nzchar(tool) && nzchar(generator) && nzchar(Sys.which("python3"))) {
  dir <- tempfile("ternwick-cli")
  dir.create(dir)
  make <- function(name, ...) {
    path <- file.path(dir, name)
    system2("python3", c(generator, "--layout", ..., "--seed", "7"), stdout = path)
    path
  }
  files <- c(make("mixed.mp", "--patches", "60", "--years", "40", "--names", "mixed"),
             make("crlf.mp", "--patches", "25", "--years", "30", "--crlf",
                  "--replications", "1"))
  # The tool's CSV, each column read as the type the package gives it. The tool writes
  # UTF-8 whatever the locale: its bytes are read as such, also in a C locale, where a
  # text connection would turn them into escapes.
  cli <- function(like, ...) {
    out <- tempfile(fileext = ".csv")
    on.exit(unlink(out))
    system2(tool, c(...), stdout = out)
    classes <- vapply(like, function(column) class(column)[1L], "")
    classes[classes %in% c("POSIXct", "ordered")] <- "character"
    read.csv(out, encoding = "UTF-8", colClasses = classes)
  }
  # Every table of the catalog that names a function has it, exported.
  listed <- read.csv(text = system2(tool, "--tables", stdout = TRUE), stringsAsFactors = FALSE)
  for (name in listed$`function`[!is.na(listed$`function`)]) {
    expect_true(name %in% getNamespaceExports("ternwick"), info = name)
  }
  # The package's list of the tables is the tool's.
  ours <- mp_tables()
  expect_identical(ours$table, listed$table)
  # (read.csv names the column "function.", as "function" is a word of R's)
  expect_identical(ours[["function"]], ifelse(is.na(listed$function.), "", listed$function.))
  expect_identical(ours$keys, listed$keys)
  expect_identical(ours$summarised, listed$summarised)
  # One version: the package's is the tool's (CMakeLists.txt; DESCRIPTION is checked
  # against it by the test command).
  expect_identical(system2(tool, "--version", stdout = TRUE),
                   paste("TernwickRange", as.character(packageVersion("ternwick"))))
  settings <- list(
    list(),
    list(proportion = 0.25, axis = "X", smooth = "median:3", clean = 2),
    list(smooth = "exp:0.3", occupied_above = 5, cell_size = 0.25, unit = "m", y_up = TRUE),
    list(aoo_cell = 20, quantiles = c(0.025, 0.5), along = 30, y_up = TRUE))
  options <- list(
    character(),
    c("--proportion", "0.25", "--axis", "X", "--smooth", "median:3", "--clean", "2"),
    c("--smooth", "exp:0.3", "--occupied-above", "5", "--cell-size", "0.25", "--unit", "m",
      "--y-up"),
    c("--aoo-cell", "20", "--quantiles", "0.025,0.5", "--along", "30", "--y-up"))
  for (k in seq_along(settings)) {
    ours <- do.call(range_metrics, c(list(files, start_year = 1990), settings[[k]]))
    theirs <- cli(ours, options[[k]], "--start-year", "1990", files)
    expect_identical(ours, theirs, info = paste(options[[k]], collapse = " "))
  }
  ours <- read_mp(files, start_year = 3)
  ours <- ours[order(match(ours$file, files), ours$year, ours$index),
               c("file", "year", "time_step", "patch", "index", "x", "y", "population", "sd",
                 "min", "max")]
  rownames(ours) <- NULL
  expect_identical(ours, cli(ours, "--patches", "--start-year", "3", files))
  ours <- mp_totals(files, 3)
  expect_identical(ours, cli(ours, "--totals", "--start-year", "3", files))
  ours <- mp_about(files, start_year = 3)
  theirs <- cli(ours, "--about", "--start-year", "3", files)
  theirs$simulated_at_time <- as.POSIXct(theirs$simulated_at_time,
                                         format = "%Y-%m-%dT%H:%M:%S", tz = "UTC")
  expect_identical(ours, theirs)
  expect_false(anyNA(ours$simulated_at_time))
  # The risk tables, with a file whose quasi-extinction threshold is above 0.
  risky <- c(files, make("risky.mp", "--patches", "12", "--years", "20", "--replications", "30",
                         "--threshold", "900", "--step", "1"))
  ours <- mp_risk(risky)
  expect_identical(ours, cli(ours, "--risk", "--start-year", "1", risky))
  ours <- mp_risk(risky, thresholds = c(0, 150.5, 900))
  expect_identical(ours, cli(ours, "--risk", "--thresholds", "0,150.5,900", "--start-year", "1",
                             risky))
  ours <- mp_quasi_extinction(risky, start_year = 1990)
  expect_identical(ours, cli(ours, "--quasi-extinction", "--start-year", "1990", risky))
  expect_true(sum(ours$quasi_extinction) > 0)
  ours <- mp_patch_summary(risky, start_year = 1990)
  expect_identical(ours, cli(ours, "--patch-summary", "--start-year", "1990", risky))
  ours <- mp_replications(risky)
  expect_identical(ours, cli(ours, "--replications", "--start-year", "1", risky))
  # The red-list threat: its categories are ordered factors, none < VU < EN < CR.
  ours <- mp_threat(risky, start_year = 1990, generation_time = 1.5, years_per_step = 2)
  theirs <- cli(ours, "--threat", "--generation-time", "1.5", "--years-per-step", "2",
                "--start-year", "1990", risky)
  for (name in c("category_a", "category_c1", "category_e", "category")) {
    expect_true(is.ordered(ours[[name]]) &&
                  identical(levels(ours[[name]]), c("none", "VU", "EN", "CR")), info = name)
    theirs[[name]] <- factor(theirs[[name]], levels = levels(ours[[name]]), ordered = TRUE)
  }
  expect_identical(ours, theirs)
  ours <- mp_about(risky, start_year = 1990, generation_time = "auto")
  theirs <- cli(ours, "--about", "--generation-time", "auto", "--start-year", "1990", risky)
  theirs$simulated_at_time <- as.POSIXct(theirs$simulated_at_time,
                                         format = "%Y-%m-%dT%H:%M:%S", tz = "UTC")
  expect_identical(ours, theirs)
  expect_error(mp_threat(risky, mature_share = 0), class = "ternwick_argument_error")
  expect_error(mp_threat(risky, generation_time = "soon"), "generation_time")
  expect_true(nrow(ours) > 0)
  # The inputs: every field of the patch lines, the setting lines, and the long table
  # joined with K and the initial abundance.
  ours <- mp_patches(risky)
  expect_identical(ours, cli(ours, "--patch-list", "--start-year", "1", risky))
  expect_true(is.logical(ours$include_in_total) && anyNA(ours$k_sd) && anyNA(ours$allee))
  ours <- mp_settings(risky)
  expect_identical(ours, cli(ours, "--settings", "--start-year", "1", risky))
  joined <- read_mp(risky, inputs = TRUE)
  plain <- read_mp(risky)
  key <- paste(plain$file, plain$patch)
  listed <- mp_patches(risky)
  at <- match(key, paste(listed$file, listed$patch))
  expect_identical(joined$carrying_capacity, listed$carrying_capacity[at])
  expect_identical(joined$initial_abundance, listed$initial_abundance[at])
  expect_identical(joined[, names(plain)], plain)
  expect_error(read_mp(risky, inputs = "yes"), class = "ternwick_argument_error")
  # Across files, every table that is summarised equals TernwickRange --across-files.
  across <- list(list("metrics", list(start_year = 1990), character()),
                 list("totals", list(start_year = 1990), "--totals"),
                 list("about", list(start_year = 1990), "--about"),
                 list("threat", list(start_year = 1990), "--threat"),
                 list("risk", list(thresholds = c(0, 150.5, 900)),
                      c("--risk", "--thresholds", "0,150.5,900")),
                 list("quasi-extinction", list(start_year = 1990), "--quasi-extinction"),
                 list("patch-summary", list(start_year = 1990), "--patch-summary"),
                 list("replications", list(), "--replications"))
  for (case in across) {
    ours <- do.call(mp_across_files, c(list(risky, case[[1]]), case[[2]]))
    theirs <- cli(ours, case[[3]], "--across-files", "--start-year", "1990", risky)
    expect_identical(ours, theirs, info = case[[1]])
  }
  expect_identical(mp_table(risky, "risk"), mp_risk(risky))
  expect_error(mp_across_files(risky, "patch-list"), "not summarised across files")
  expect_error(mp_table(risky, "nothing"), class = "ternwick_argument_error")
  # Pictures: the tool's bytes, and its refusals.
  model <- system.file("extdata", "marsh-run.mp", package = "ternwick")
  ours <- file.path(dir, c("ours.svg", "ours.html"))
  theirs <- file.path(dir, c("theirs.svg", "theirs.html"))
  mp_picture(model, 2000, svg = ours[1], html = ours[2], smooth = "median:3", title = "Marsh",
             subtitle = FALSE)
  system2(tool, c("--svg", theirs[1], "--html", theirs[2], "--smooth", "median:3", "--title",
                  "Marsh", "--no-subtitle", model, "2000"), stdout = FALSE)
  for (k in 1:2) {
    expect_identical(readBin(ours[k], "raw", 1e7), readBin(theirs[k], "raw", 1e7), info = ours[k])
  }
  expect_error(mp_picture(model, svg = "/dev/null"), "not a regular file",
               class = "ternwick_file_error")
  expect_error(mp_picture(model, svg = model), "is the model file",
               class = "ternwick_argument_error")
  expect_error(mp_picture(model), "give svg, html or both")
  unlink(dir, recursive = TRUE)
}
