# A study as one NetCDF file, read back with ncdf4 against the tables.
if (!mp_has_netcdf() || !requireNamespace("ncdf4", quietly = TRUE)) exit_file("no NetCDF")
extdata <- function(name) system.file("extdata", name, package = "ternwick")
folder <- tempfile("study")
dir.create(folder)
files <- file.path(folder, c("a.mp", "b.mp"))
file.copy(extdata("heathland.mp"), files)
out <- file.path(folder, "study.nc")
expect_identical(mp_netcdf(files, out, start_year = 2000, thresholds = c(0, 100, 1000),
                           cell_size = 0.1), out)

study <- ncdf4::nc_open(out)
# Files and patches are numbered coordinates, their names auxiliary coordinates.
expect_identical(as.vector(ncdf4::ncvar_get(study, "file_name")), files)
expect_equal(as.vector(ncdf4::ncvar_get(study, "file")), c(1, 2))
expect_identical(ncdf4::ncatt_get(study, "population", "coordinates")$value,
                 "file_name time_step patch_name")
years <- as.vector(ncdf4::ncvar_get(study, "year"))
patches <- as.vector(ncdf4::ncvar_get(study, "patch_name"))
long <- read_mp(files, start_year = 2000)
# ncdf4 gives the dimensions fastest first: patch, year, file.
population <- ncdf4::ncvar_get(study, "population", collapse_degen = FALSE)
for (i in seq_along(files)) {
  rows <- long[long$file == files[i], ]
  grid <- matrix(NA_real_, length(patches), length(years))
  grid[cbind(match(rows$patch, patches), match(rows$year, years))] <- rows$population
  expect_identical(population[, , i], grid)
}
metrics <- range_metrics(files, start_year = 2000, cell_size = 0.1)
for (name in c("total", "weighted_y", "mcp_area", "occupied")) {
  expect_identical(as.numeric(ncdf4::ncvar_get(study, name)), as.numeric(metrics[[name]]),
                   info = name)
}
about <- mp_about(files, start_year = 2000)
expect_identical(as.vector(ncdf4::ncvar_get(study, "ema")), about$ema)
# A text the file does not hold is an empty string.
expect_identical(as.vector(ncdf4::ncvar_get(study, "title")),
                 ifelse(is.na(about$title), "", about$title))
risk <- mp_risk(files, thresholds = c(0, 100, 1000))
expect_identical(as.vector(ncdf4::ncvar_get(study, "interval_extinction")),
                 risk$interval_extinction)
expect_identical(ncdf4::ncatt_get(study, 0, "Conventions")$value, "CF-1.8")
expect_identical(ncdf4::ncatt_get(study, "mcp_area", "units")$value, "km2")
expect_identical(ncdf4::ncatt_get(study, "population", "units")$value, "1")
expect_true(endsWith(ncdf4::ncatt_get(study, "population", "long_name")$value, " (individuals)"))
expect_false(ncdf4::ncatt_get(study, "year", "units")$hasatt)
ncdf4::nc_close(study)

# A refused study (other patches) writes nothing.
other <- file.path(folder, "fen.mp")
file.copy(extdata("fenland-windows.mp"), other)
refused <- file.path(folder, "refused.nc")
expect_error(mp_netcdf(c(files, other), refused), "does not have the patches of",
             class = "ternwick_error")
expect_false(file.exists(refused))
expect_identical(sort(list.files(folder)), c("a.mp", "b.mp", "fen.mp", "study.nc"))
unlink(folder, recursive = TRUE)
