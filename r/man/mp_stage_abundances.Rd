% Made by tools/faces.py from the tables' declarations: do not edit by hand.
\name{mp_stage_abundances}
\alias{mp_stage_abundances}
\title{Each stage's mean abundance in each patch, year by year}
\usage{
mp_stage_abundances(
  path,
  start_year = 1,
  threads = NULL,
  on_error = c("stop", "warn"),
  tibble = NULL
)
}
\arguments{
\item{path}{One path or a vector of paths of model files. With more than one, the
result gains a leading \code{file} column (the path as given).}

\item{start_year}{The year of the first population of every file.}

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
One row a patch, year and stage of "Average stage abundances", as written: the stage's mean abundance in the patch. The program writes at most 100 patches, and every time step of a run of up to 50, else every second (steps 2, 4, 6, ...). Files without results, or without the section, give no rows.
}
\section{Columns}{

The columns of the \code{stage-abundances} table, as \code{\link[=mp_columns]{mp_columns()}} gives them:
\describe{
\item{\code{patch}}{text: the patch's name, as UTF-8}
\item{\code{year}}{whole, year: the year of the line (NA when the count of lines matches neither rule)}
\item{\code{time_step}}{whole, time steps: the time step of the line, from 1 (NA as year)}
\item{\code{stage}}{whole: the stage's number, from 1}
\item{\code{mean}}{number, individuals: the stage's mean abundance in the patch in that year over the replications}
}
}

