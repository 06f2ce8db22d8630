% Made by tools/faces.py from the tables' declarations: do not edit by hand.
\name{mp_matrix_summary}
\alias{mp_matrix_summary}
\title{Lambda, R0 and generation time of each stage matrix}
\usage{
mp_matrix_summary(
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
One row a stage matrix, as written (its multipliers not applied): lambda, the net reproductive rate and the generation times, the matrix split into fecundities and survivals by the file's Constraints Matrix. Files outside the program's layout give no rows.
}
\section{Columns}{

The columns of the \code{matrix-summary} table, as \code{\link[=mp_columns]{mp_columns()}} gives them:
\describe{
\item{\code{matrix}}{whole: the stage matrix's number, from 1}
\item{\code{name}}{text: the stage matrix's name}
\item{\code{survival_multiplier}}{number: its survival multiplier}
\item{\code{fecundity_multiplier}}{number: its fecundity multiplier}
\item{\code{lambda}}{number: the dominant eigenvalue of the matrix}
\item{\code{net_reproductive_rate}}{number: R0: the dominant eigenvalue of F (I - T)^-1, the matrix split into fecundities F and survivals T by the file's Constraints Matrix (0 marks a fecundity; without one, the first row from the second column, popbio's default); NA when T's spectral radius is 1 or more (survival_radius), as R0 then does not exist}
\item{\code{generation_time}}{number, time steps: the mean age of the parents of the current cohort, lambda (v w) / (v F w), v and w the left and right eigenvectors of lambda (Bienvenu & Legendre 2015; the IUCN guidelines' generation length); NA for one stage or v F w of 0}
\item{\code{generation_time_r0}}{number, time steps: ln R0 / ln lambda, popbio's generation time (NA for one stage, lambda of 1, R0 of 0 or less, or R0 NA)}
\item{\code{survival_radius}}{number: the spectral radius of T, the survivals: R0 exists when it is below 1}
\item{\code{damping_ratio}}{number: lambda over the next largest modulus of the eigenvalues (popbio's damping ratio; NA for one stage)}
\item{\code{fecundities}}{text: the elements taken as fecundities, as (row,column) separated by spaces}
}
}

