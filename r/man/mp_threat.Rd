% Made by tools/faces.py from the tables' declarations: do not edit by hand.
\name{mp_threat}
\alias{mp_threat}
\title{Red-list threat year by year: criteria A, C1 and E}
\usage{
mp_threat(
  path,
  start_year = 1,
  generation_time = NULL,
  mature_share = 1,
  years_per_step = NULL,
  threads = NULL,
  on_error = c("stop", "warn"),
  tibble = NULL
)
}
\arguments{
\item{path}{One path or a vector of paths of model files. With more than one, the
result gains a leading \code{file} column (the path as given).}

\item{start_year}{The year of the first population of every file.}

\item{generation_time}{The generation time in years, which lengthens the red-list
horizons (3 generations, ...). \code{NULL} (default): the first stage matrix's generation
time, the mean age of the parents (\code{\link[=mp_matrix_summary]{mp_matrix_summary()}}), times the years of a time
step, as the IUCN guidelines define generation length; \code{0} with a note where the file
has none. \code{"auto"} asks for it (an error where there is none); \code{0} keeps the horizons
fixed numbers of years; a number is the generation time.}

\item{mature_share}{The share of the total population that is mature, for criterion C1
(default 1: the total stands in for the mature individuals).}

\item{years_per_step}{The years of a time step. \code{NULL} (default): the file's own time
step (lines 36 and 37), which must be in years.}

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
One row a time step: the red-list criteria A (reduction), C1 (small and declining) and E (quantitative) judged on the mean total of "Pop. ALL" and the crossings of "Time to cross". The horizons are H(y, k) = ceil(min(100, max(y, k G)) / s) time steps, s the years of a step, G the generation time in years; a threshold met exactly qualifies. The total stands in for the mature individuals (times the mature share). Files without results give no rows.
}
\section{Columns}{

The columns of the \code{threat} table, as \code{\link[=mp_columns]{mp_columns()}} gives them:
\describe{
\item{\code{year}}{whole, year: the calendar year: the start year plus (time_step - 1) times the years of a time step (a year a step when the file's step is not a whole number of years)}
\item{\code{time_step}}{whole, time steps: the time step, from 1: the state after that many steps of the run}
\item{\code{total}}{number, individuals: N(t): the mean total of the time step}
\item{\code{reduction}}{number, share: 1 - N(t + H3) / N(t), H3 = H(10, 3) (NA past the last step or when N(t) is 0)}
\item{\code{decline_2g}}{number, share: the same over H2 = H(5, 2)}
\item{\code{decline_1g}}{number, share: the same over H1 = H(3, 1)}
\item{\code{category_a}}{category, none < VU < EN < CR: criterion A: CR for a reduction of 0.80 or more, EN 0.50, VU 0.30, else none}
\item{\code{category_c1}}{category, none < VU < EN < CR: criterion C1, M the mature share times N(t): CR if M < 250 and decline_1g >= 0.25, else EN if M < 2500 and decline_2g >= 0.20, else VU if M < 10000 and reduction >= 0.10, else none; a rule whose decline is NA does not apply}
\item{\code{p_extinction_3g}}{number, share: the share of the replications not yet crossed to or below the quasi-extinction threshold that cross it within H3: (C(t + H3) - C(t)) / (1 - C(t)), C(t) the share crossed by the end of step t; over the steps left when H3 runs past the last step (a lower bound, see e_windows_cut)}
\item{\code{p_extinction_5g}}{number, share: the same within H5 = H(20, 5)}
\item{\code{p_extinction_100y}}{number, share: the same within 100 years}
\item{\code{e_windows_cut}}{text: the windows of E that run past the last step, so that their chance is taken over the steps left: "3g", "5g" and "100y", separated by spaces, or "none" (NA where no chance can be taken: without crossings, or at the last step)}
\item{\code{category_e}}{category, none < VU < EN < CR: criterion E: CR if p_extinction_3g >= 0.5, else EN if p_extinction_5g >= 0.2, else VU if p_extinction_100y >= 0.1, else none; a window cut short judges its rule only when its chance already meets it}
\item{\code{category}}{category, none < VU < EN < CR: the highest of category_a, category_c1 and category_e among those judged}
\item{\code{criteria_judged}}{text: the criteria that could be judged at the step ("A", "C1" and "E", separated by spaces, or "none"): a category of none where A is not judged, as at the end of a run, is no judgement of A}
}
}

