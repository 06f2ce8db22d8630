# The worked example and the layout files: the tables and their numbers.
extdata <- function(name) system.file("extdata", name, package = "ternwick")
heathland <- extdata("heathland.mp")

# The metrics and the patch table equal the tool's CSV, read back by R, exactly.
metrics <- range_metrics(heathland, start_year = 2000)
expect_identical(metrics, read.csv(extdata("heathland-metrics.csv"),
                                   colClasses = c(range_filling = "numeric",
                                                  aoo_cells = "integer", aoo = "numeric",
                                                  aoo_min = "numeric")))
patches <- read_mp(heathland, start_year = 2000)
expect_identical(names(patches),
                 c("patch", "index", "x", "y", "year", "time_step", "population", "sd", "min",
                   "max"))
by_year <- patches[order(patches$year, patches$index), c(5, 6, 1:4, 7:10)]
rownames(by_year) <- NULL
expect_identical(by_year, read.csv(extdata("heathland-patches.csv")))
expect_true(is.integer(patches$year) && is.integer(patches$index))

# The patch list agrees with the long table; totals and the record have their columns.
list <- mp_patches(heathland)
first_rows <- unique(patches[, c("patch", "index", "x", "y")])
rownames(first_rows) <- NULL
expect_identical(list[, c("patch", "index", "x", "y")], first_rows)
expect_equal(nrow(list), length(unique(patches$patch)))
# Rows follow the file's patch list unless asked to follow the names.
expect_identical(list$index, seq_len(nrow(list)))
expect_false(is.unsorted(patches$index))
by_name <- mp_patches(heathland, order = "name")
expect_identical(by_name$patch, sort(list$patch, method = "radix"))
expect_identical(unique(read_mp(heathland, order = "name")$patch), by_name$patch)
expect_error(read_mp(heathland, order = "size"), "should be one of")
totals <- mp_totals(heathland, start_year = 2000)
expect_identical(totals$year, 2000L + seq_len(nrow(totals)) - 1L)
expect_equal(totals$mean, as.vector(tapply(patches$population, patches$year, sum)),
             tolerance = 1e-6)
about <- mp_about(heathland)
expect_identical(about$file, heathland)
expect_identical(about$patches, nrow(list))

# A layout file written on Windows: CRLF lines, statistics per patch.
frog <- read_mp(extdata("frog-a-crlf.mp"))
expect_identical(unique(frog$patch), c("Frog A", "Pop 2"))
expect_true(all(frog$min <= frog$population & frog$population <= frog$max))
frog_about <- mp_about(extdata("frog-a-crlf.mp"))
expect_false(is.na(frog_about$replications))
# The run's date and time as the file writes it (month/day/year) and as a date-time.
expect_identical(frog_about$simulated_at, "12/16/2026 9:41:07")
expect_identical(frog_about$simulated_at_time,
                 as.POSIXct("2026-12-16 09:41:07", tz = "UTC"))
expect_true(is.na(about$simulated_at_time) && inherits(about$simulated_at_time, "POSIXct"))
expect_true(nrow(mp_totals(extdata("bff.mp"))) > 0)

# Names in Windows-1252 come out as UTF-8.
latin1 <- tempfile(fileext = ".mp")
writeBin(c(charToRaw("Tiny model\nCr"), as.raw(0xE9), charToRaw("ment,0,0,a.KCH\n"), as.raw(0xC9),
           charToRaw("tang,10,0,b.KCH\nMigration\nPop. ALL\n5\nPop. 1\n2 0\nPop. 2\n3 0\n")),
         latin1)
names <- mp_patches(latin1)$patch
expect_identical(names, c("Cr\u00e9ment", "\u00c9tang"))
expect_identical(Encoding(names), c("UTF-8", "UTF-8"))

# A model saved before it was run: no rows, a message, the columns still there.
expect_message(empty <- read_mp(extdata("saved-before-run.mp")), "no simulation results")
expect_identical(nrow(empty), 0L)
expect_identical(ncol(empty), 10L)

# Settings reach the metrics: cell size scales coordinates and squares areas.
scaled <- range_metrics(heathland, 2000, cell_size = 2)
expect_identical(scaled$weighted_x, metrics$weighted_x * 2)
expect_equal(scaled$mcp_area, metrics$mcp_area * 4)
smoothed <- range_metrics(heathland, 2000, smooth = "median:3", axis = "x")
expect_true(is.na(smoothed$weighted_x[1]) && !is.na(smoothed$weighted_x[2]))

# Tibbles only on request.
if (requireNamespace("tibble", quietly = TRUE)) {
  expect_inherits(read_mp(heathland, tibble = TRUE), "tbl_df")
}
expect_identical(class(read_mp(heathland)), "data.frame")

# The columns are R's own to change and to save: a change stays in its own copy, and a
# saved table reads back equal, without the package.
first <- read_mp(heathland)
second <- read_mp(heathland)
changed <- first
changed$patch[1] <- "Changed"
changed$population[2] <- -1
expect_identical(first, second)
expect_identical(changed$patch[1:2], c("Changed", first$patch[2]))
expect_identical(changed$population[1:3], c(first$population[1], -1, first$population[3]))
saved <- tempfile(fileext = ".rds")
saveRDS(first, saved)
expect_identical(readRDS(saved), second)
expect_identical(sort(unique(first$patch), method = "radix"),
                 mp_patches(heathland, order = "name")$patch)

# Every function's columns and their R types follow the tables' declarations.
types <- list(whole = "integer", number = "numeric", text = "character",
              `date-time` = "POSIXct", logical = "logical", category = "ordered")
# The tables come from the catalog: a table added there is checked here too.
offered <- mp_tables()[mp_tables()[["function"]] != "", ]
expect_true(all(c("read_mp", "range_metrics", "mp_risk") %in% offered[["function"]]))
for (case in Map(list, lapply(offered[["function"]], get, envir = asNamespace("ternwick")),
                 offered$table)) {
  declared <- mp_columns(case[[2]])
  # One column a default quantile, and no bearing by default.
  declared <- declared[!startsWith(declared$column, "along_"), ]
  declared <- declared[rep(seq_len(nrow(declared)),
                           ifelse(grepl("NN", declared$column), 3L, 1L)), ]
  repeated <- grepl("NN", declared$column)
  digits <- rep_len(c("05", "50", "95"), sum(repeated))
  declared$column[repeated] <- vapply(seq_along(digits), function(i) {
    sub("NN", digits[i], declared$column[repeated][i])
  }, "")
  # The threat needs the years of a step, which the example's layout does not give.
  frame <- if (case[[2]] == "threat") case[[1]](heathland, years_per_step = 1) else
    case[[1]](heathland)
  expect_identical(names(frame), declared$column, info = case[[2]])
  for (k in seq_len(nrow(declared))) {
    expect_true(inherits(frame[[k]], types[[declared$type[k]]]) ||
                  (declared$type[k] == "whole" && is.double(frame[[k]])),
                info = paste(case[[2]], declared$column[k]))
  }
}
expect_error(mp_columns("metric"), class = "ternwick_argument_error")

# Thresholds are finite numbers; a file without replication lines gives NA shares at
# thresholds given and no rows at the default ones.
expect_error(mp_risk(heathland, thresholds = "1"), class = "ternwick_argument_error")
expect_error(mp_risk(heathland, thresholds = c(1, NA)), class = "ternwick_argument_error")
expect_true(all(is.na(mp_risk(heathland, thresholds = 5)$interval_extinction)))
expect_equal(nrow(mp_risk(heathland)), 0L)

# Against a reading of its own: the "Pop. ALL" lines of the example run, parsed here with
# base R, are the totals' four numbers, a time step a line, labelled from the start year.
run <- extdata("marsh-run.mp")
text <- readLines(run)
first <- match("Pop. ALL", text) + 1L
block <- text[first:(first + 39L)]
numbers <- do.call(rbind, lapply(strsplit(trimws(block), " +"), as.numeric))
totals <- mp_totals(run, start_year = 2000)
expect_identical(nrow(totals), 40L)
expect_identical(totals$year, 2000L + 0:39)
expect_identical(totals$time_step, 1:40)
expect_identical(cbind(totals$mean, totals$sd, totals$min, totals$max), unname(numbers))
