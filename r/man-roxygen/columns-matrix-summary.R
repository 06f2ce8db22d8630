#' @section Columns:
#' The columns of the `matrix-summary` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`matrix`}{whole: the stage matrix's number, from 1}
#'   \item{`name`}{text: the stage matrix's name}
#'   \item{`survival_multiplier`}{number: its survival multiplier}
#'   \item{`fecundity_multiplier`}{number: its fecundity multiplier}
#'   \item{`lambda`}{number: the dominant eigenvalue of the matrix}
#'   \item{`net_reproductive_rate`}{number: R0: the dominant eigenvalue of F (I - T)^-1, F the first row from the second column (the fecundities), T the rest}
#'   \item{`generation_time`}{number, time steps: ln R0 / ln lambda (NA for one stage, lambda of 1, R0 of 0 or less, or I - T singular)}
#' }
