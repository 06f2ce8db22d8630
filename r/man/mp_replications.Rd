% Made by tools/faces.py from the tables' declarations: do not edit by hand.
\name{mp_replications}
\alias{mp_replications}
\title{The replications' extremes: one row per line of "Min.  Max.  Ter."}
\usage{
mp_replications(
  path,
  threads = NULL,
  on_error = c("stop", "warn"),
  tibble = NULL
)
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
One row a line of "Min.  Max.  Ter.": the replications' smallest, largest and terminal total abundance. Each column is sorted on its own, so a row is not one replication's history: the columns are three samples.
}
\section{Columns}{

The columns of the \code{replications} table, as \code{\link[=mp_columns]{mp_columns()}} gives them:
\describe{
\item{\code{replication}}{whole: the line's number, from 1}
\item{\code{minimum}}{number, individuals: a replication's smallest total abundance (the column sorted on its own)}
\item{\code{maximum}}{number, individuals: a replication's largest total abundance (the column sorted on its own)}
\item{\code{terminal}}{number, individuals: a replication's last total abundance (the column sorted on its own)}
}
}

