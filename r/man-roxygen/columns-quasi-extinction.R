#' @section Columns:
#' The columns of the `quasi-extinction` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`year_from`}{whole, year: the first year of the line's time steps}
#'   \item{`year_to`}{whole, year: the last year of the line's time steps}
#'   \item{`time_step_from`}{whole, time steps: the first of the line's time steps, from 1}
#'   \item{`time_step_to`}{whole, time steps: the last of the line's time steps}
#'   \item{`quasi_extinction`}{number, share: the share of replications that first fell to or below the quasi-extinction threshold in these years}
#'   \item{`explosion`}{number, share: the share that first rose above the explosion threshold in them}
#'   \item{`quasi_extinction_cumulative`}{number, share: the share that fell to or below it by the end of these years}
#'   \item{`explosion_cumulative`}{number, share: the share that rose above it by the end of these years}
#' }
