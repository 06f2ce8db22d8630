#' @section Columns:
#' The columns of the `risk` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`threshold`}{number, individuals: the abundance threshold}
#'   \item{`interval_extinction`}{number, share: the share of replications whose minimum lies at or below the threshold}
#'   \item{`terminal_extinction`}{number, share: the share whose terminal abundance lies at or below it}
#'   \item{`interval_explosion`}{number, share: the share whose maximum lies above it}
#' }
