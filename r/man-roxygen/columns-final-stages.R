#' @section Columns:
#' The columns of the `final-stages` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`patch`}{text: the patch's name, as UTF-8}
#'   \item{`stage`}{whole: the stage's number, from 1}
#'   \item{`mean`}{number, individuals: the stage's mean abundance at the last time step}
#'   \item{`sd`}{number, individuals: its standard deviation across replications}
#'   \item{`min`}{number, individuals: its smallest value in a replication}
#'   \item{`max`}{number, individuals: its largest value in a replication}
#' }
