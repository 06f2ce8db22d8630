#' @section Columns:
#' The columns of the `harvest` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`time_step`}{whole, time steps: the time step of a yearly line, as written; NA for the run's total}
#'   \item{`mean`}{number, individuals: the mean harvest over the replications}
#'   \item{`sd`}{number, individuals: its standard deviation across replications}
#'   \item{`min`}{number, individuals: its smallest value in a replication}
#'   \item{`max`}{number, individuals: its largest value in a replication}
#' }
