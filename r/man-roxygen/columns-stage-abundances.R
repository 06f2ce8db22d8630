#' @section Columns:
#' The columns of the `stage-abundances` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`patch`}{text: the patch's name, as UTF-8}
#'   \item{`year`}{whole, year: the year of the line (NA when the count of lines matches neither rule)}
#'   \item{`time_step`}{whole, time steps: the time step of the line, from 1 (NA as year)}
#'   \item{`stage`}{whole: the stage's number, from 1}
#'   \item{`mean`}{number, individuals: the stage's mean abundance in the patch in that year over the replications}
#' }
