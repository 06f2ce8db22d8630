#' @section Columns:
#' The columns of the `totals` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`year`}{whole, year: the calendar year: the start year plus (time_step - 1) times the years of a time step (a year a step when the file's step is not a whole number of years)}
#'   \item{`time_step`}{whole, time steps: the time step, from 1: the state after that many steps of the run}
#'   \item{`mean`}{number, individuals: mean total population over the replications}
#'   \item{`sd`}{number, individuals: its standard deviation across replications}
#'   \item{`min`}{number, individuals: the smallest total population of a replication}
#'   \item{`max`}{number, individuals: the largest total population of a replication}
#'   \item{`occupied_mean`}{number, patches: mean number of occupied patches}
#'   \item{`occupied_sd`}{number, patches: its standard deviation across replications}
#'   \item{`occupied_min`}{number, patches: the smallest number of a replication}
#'   \item{`occupied_max`}{number, patches: the largest number of a replication}
#' }
