# The R half of bench/r_benchmark.sh, which gives it the file and the measurements
# taken outside R.
args <- commandArgs(TRUE)
file <- args[1]; runs <- as.integer(args[2]); ternwick <- as.numeric(args[3])
base_kb <- as.numeric(args[4]); read_kb <- as.numeric(args[5]); small <- args[6]
tool_path <- args[7]
library(ternwick)

# How R users read these files today: every line, split, converted, bound together.
naive_read <- function(path, start_year = 1) {
  lines <- readLines(path)
  patch_lines <- grep("\\.KCH", lines)
  parts <- strsplit(lines[patch_lines], ",")
  name <- vapply(parts, `[`, "", 1)
  x <- as.numeric(vapply(parts, `[`, "", 2))
  y <- as.numeric(vapply(parts, `[`, "", 3))
  headers <- grep("^Pop\\. [0-9]+$", lines)
  years <- headers[2] - headers[1] - 1
  blocks <- lapply(headers, function(h) {
    k <- as.integer(sub("Pop. ", "", lines[h], fixed = TRUE))
    values <- as.numeric(unlist(strsplit(lines[(h + 1):(h + years)], " ")))
    m <- matrix(values, nrow = 4)
    data.frame(patch = name[k], index = k, x = x[k], y = y[k],
               year = start_year + seq_len(years) - 1L, population = m[1, ],
               sd = m[2, ], min = m[3, ], max = m[4, ])
  })
  do.call(rbind, blocks)
}

median_time <- function(f, n) median(replicate(n, system.time(f())[["elapsed"]]))
# The tool, read_mp() at the default threads and at one thread, taking turns; no
# collection is forced between the reads (system.time would run one first), so that
# what the reads leave to R's collector counts.
elapsed <- function(f) {
  start <- proc.time()[["elapsed"]]
  f()
  proc.time()[["elapsed"]] - start
}
turns <- replicate(runs, c(
  tool = elapsed(function() system2(tool_path, c(file, "1", ","), stdout = FALSE)),
  default = elapsed(function() read_mp(file)),
  one = elapsed(function() read_mp(file, threads = 1))))
spread <- function(v) sprintf("%6.3f s  (min %.3f, max %.3f)", median(v), min(v), max(v))
ours <- median(turns["default", ])
naive <- median_time(function() naive_read(file), 1)
df <- read_mp(file)
check <- naive_read(file)
check <- check[order(check$index, check$year, method = "radix"), ]
stopifnot(nrow(check) == nrow(df), identical(check$population, df$population))
small_default <- median_time(function() read_mp(small), 9)
small_one <- median_time(function() read_mp(small, threads = 1), 9)
size_mb <- as.numeric(object.size(df)) / 2^20
peak_mb <- (read_kb - base_kb) / 1024
cat(sprintf("standard model, %.1f MB, %d rows; median of %d runs\n",
            file.size(file) / 1e6, nrow(df), runs))
tool <- median(turns["tool", ])
cat(sprintf("Ternwick /dev/null:          %s\n", spread(turns["tool", ])))
cat(sprintf("read_mp(), default threads:  %s  = %.2fx the tool\n", spread(turns["default", ]),
            ours / tool))
cat(sprintf("read_mp(threads = 1):        %s  = %.2fx the tool\n", spread(turns["one", ]),
            median(turns["one", ]) / tool))
cat(sprintf("Ternwick from the shell:     %6.3f s\n", ternwick))
cat(sprintf("plain R reader:              %6.2f s  (read_mp is %.0fx faster)\n", naive,
            naive / ours))
cat(sprintf("data frame:          %6.0f MB; read_mp's peak above a bare session: %.0f MB (%.2fx)\n",
            size_mb, peak_mb, peak_mb / size_mb))
cat(sprintf("one small file (%.1f MB), median of 9: default threads %.4f s, threads = 1 %.4f s\n",
            file.size(small) / 1e6, small_default, small_one))
