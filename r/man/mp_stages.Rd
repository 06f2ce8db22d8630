% Made by tools/faces.py from the tables' declarations: do not edit by hand.
\name{mp_stages}
\alias{mp_stages}
\title{The stages: one row per stage}
\usage{
mp_stages(path, threads = NULL, on_error = c("stop", "warn"), tibble = NULL)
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
One row a stage: its five lines, its relative dispersal and the catastrophes' effect on its abundance. Files outside the program's layout give no rows.
}
\section{Columns}{

The columns of the \code{stages} table, as \code{\link[=mp_columns]{mp_columns()}} gives them:
\describe{
\item{\code{stage}}{whole: the stage's number, from 1}
\item{\code{name}}{text: the stage's name}
\item{\code{weight}}{number: its relative weight}
\item{\code{exclude}}{logical: whether the stage is excluded (TRUE or FALSE)}
\item{\code{basis_for_dd}}{logical: whether it is a basis for density dependence}
\item{\code{breeding}}{number, share: the proportion of the stage able to breed}
\item{\code{relative_dispersal}}{number: its relative dispersal}
\item{\code{catastrophe1_abundance_effect}}{number: catastrophe 1's effect on its abundance}
\item{\code{catastrophe2_abundance_effect}}{number: catastrophe 2's effect on its abundance}
}
}

