% Made by tools/faces.py from the tables' declarations: do not edit by hand.
\name{mp_stable_stages}
\alias{mp_stable_stages}
\title{The stable stage distribution and reproductive values}
\usage{
mp_stable_stages(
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
One row a stage matrix and stage: the stable stage distribution and the reproductive values of the matrix as written, as popbio gives them. Files outside the program's layout give no rows.
}
\section{Columns}{

The columns of the \code{stable-stages} table, as \code{\link[=mp_columns]{mp_columns()}} gives them:
\describe{
\item{\code{matrix}}{whole: the stage matrix's number, from 1}
\item{\code{stage}}{whole: the stage's number, from 1}
\item{\code{stable_stage}}{number, share: the stage's share of the stable stage distribution w, the right eigenvector of lambda scaled to sum to 1}
\item{\code{reproductive_value}}{number: the stage's reproductive value v, the left eigenvector of lambda scaled so that the first stage's is 1}
}
}

