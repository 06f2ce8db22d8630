% Made by tools/faces.py from the tables' declarations: do not edit by hand.
\name{mp_status}
\alias{mp_status}
\title{Which model files have run: one row per file}
\usage{
mp_status(path, threads = NULL, on_error = c("stop", "warn"), tibble = NULL)
}
\arguments{
\item{path}{One path or a vector of paths of model files. With more than one, the
result gains a leading \code{file} column (the path as given).}

\item{threads}{How many files are read at once. \code{NULL} (default) takes the option
\code{ternwick.threads}, else the number of cores. Use 1 inside parallel workers.}

\item{on_error}{\code{"stop"} (default): the first file that fails is an error.
\code{"warn"}: files that fail are left out, with a warning each (of class
\code{ternwick_warning}, with the fields \code{file}, \code{kind} and \code{line}), and the table has
the attribute \code{failures}: a data frame of \code{file}, \code{kind}, \code{line} and \code{message}, one
row a file left out.}

\item{tibble}{\code{TRUE} for a tibble (needs the tibble package); \code{NULL} (default)
follows the option \code{ternwick.tibble}.}
}
\value{
A data frame with the columns below; with several paths, led by a
\code{file} column.
}
\description{
One row a file: whether it holds results, and whether they are complete (every section with the counts it must have, as reading checks them). A file without results, or with damaged ones, is a row, not a failure.
}
\section{Columns}{

The columns of the \code{status} table, as \code{\link[=mp_columns]{mp_columns()}} gives them:
\describe{
\item{\code{results}}{logical: whether the file holds simulation results}
\item{\code{complete}}{logical: whether it holds results and reads to its end without a fault}
\item{\code{replications}}{whole: the replications of the results header}
\item{\code{time_steps}}{whole, time steps: the lines of "Pop. ALL" read}
\item{\code{simulated_at}}{text: the date and time of the run, as the file writes it}
\item{\code{fault}}{text: what stopped the reading (NA when it read to its end)}
}
}

