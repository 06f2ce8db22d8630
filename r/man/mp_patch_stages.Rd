% Made by tools/faces.py from the tables' declarations: do not edit by hand.
\name{mp_patch_stages}
\alias{mp_patch_stages}
\title{The initial abundance of each stage in each patch}
\usage{
mp_patch_stages(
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
One row a patch and stage, in patch-list order: the initial abundance of the stage in the patch. Files outside the program's layout give no rows.
}
\section{Columns}{

The columns of the \code{patch-stages} table, as \code{\link[=mp_columns]{mp_columns()}} gives them:
\describe{
\item{\code{patch}}{text: the patch's name, as UTF-8}
\item{\code{index}}{whole: the patch's place in the file's patch list, from 1}
\item{\code{x}}{number, map unit: the patch's x coordinate}
\item{\code{y}}{number, map unit: the patch's y coordinate}
\item{\code{stage}}{whole: the stage's number, from 1}
\item{\code{initial_abundance}}{number, individuals: the stage's initial abundance in the patch}
}
}

