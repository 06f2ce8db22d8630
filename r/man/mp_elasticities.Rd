% Made by tools/faces.py from the tables' declarations: do not edit by hand.
\name{mp_elasticities}
\alias{mp_elasticities}
\title{The sensitivities and elasticities of lambda}
\usage{
mp_elasticities(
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
One row an element of each stage matrix as written: the sensitivity and the elasticity of lambda to it (Caswell 2001, as popbio gives them), and whether the file's Constraints Matrix takes it as a fecundity. Files outside the program's layout give no rows.
}
\section{Columns}{

The columns of the \code{elasticities} table, as \code{\link[=mp_columns]{mp_columns()}} gives them:
\describe{
\item{\code{matrix}}{whole: the stage matrix's number, from 1}
\item{\code{row}}{whole: the row, from 1: the stage contributed to}
\item{\code{column}}{whole: the column, from 1: the stage that contributes}
\item{\code{value}}{number: the element as written}
\item{\code{fecundity}}{logical: whether the element is a fecundity (0 in the file's Constraints Matrix; without one, the first row from the second column)}
\item{\code{sensitivity}}{number: d lambda / d a_ij = v_i w_j / (v . w), v and w the left and right eigenvectors of lambda}
\item{\code{elasticity}}{number, share: a_ij / lambda times the sensitivity: the share of lambda the element carries (they sum to 1)}
}
}

