#' @section Columns:
#' The columns of the `totals` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`year`}{whole, year: the year (the start year for the first)}
#'   \item{`mean`}{number, individuals: mean total population over the replications}
#'   \item{`sd`}{number, individuals: its standard deviation across replications}
#'   \item{`min`}{number, individuals: the smallest total population of a replication}
#'   \item{`max`}{number, individuals: the largest total population of a replication}
#'   \item{`occupied_mean`}{number, patches: mean number of occupied patches}
#'   \item{`occupied_sd`}{number, patches: its standard deviation across replications}
#'   \item{`occupied_min`}{number, patches: the smallest number of a replication}
#'   \item{`occupied_max`}{number, patches: the largest number of a replication}
#' }
