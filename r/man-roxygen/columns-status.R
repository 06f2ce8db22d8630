#' @section Columns:
#' The columns of the `status` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`results`}{logical: whether the file holds simulation results}
#'   \item{`complete`}{logical: whether it holds results and reads to its end without a fault}
#'   \item{`replications`}{whole: the replications of the results header}
#'   \item{`time_steps`}{whole, time steps: the lines of "Pop. ALL" read}
#'   \item{`simulated_at`}{text: the date and time of the run, as the file writes it}
#'   \item{`fault`}{text: what stopped the reading (NA when it read to its end)}
#' }
