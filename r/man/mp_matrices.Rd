% Made by tools/faces.py from the tables' declarations: do not edit by hand.
\name{mp_matrices}
\alias{mp_matrices}
\title{The stage block's matrices, one row per element}
\usage{
mp_matrices(path, threads = NULL, on_error = c("stop", "warn"), tibble = NULL)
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
One row an element of every matrix of the stage block: the stage matrices, their sd matrices, the constraints and the two catastrophes' effects on the vital rates. Files outside the program's layout give no rows.
}
\section{Columns}{

The columns of the \code{matrices} table, as \code{\link[=mp_columns]{mp_columns()}} gives them:
\describe{
\item{\code{kind}}{text: stage, sd, constraints, catastrophe1_effects or catastrophe2_effects}
\item{\code{matrix}}{whole: the matrix's number within its kind, from 1}
\item{\code{name}}{text: the matrix's name (NA for the constraints and the catastrophes)}
\item{\code{row}}{whole: the row, from 1: the stage contributed to}
\item{\code{column}}{whole: the column, from 1: the stage that contributes}
\item{\code{value}}{number: the element as written: stage j's contribution to stage i at the next time step}
}
}

