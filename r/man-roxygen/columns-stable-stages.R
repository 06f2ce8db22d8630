#' @section Columns:
#' The columns of the `stable-stages` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`matrix`}{whole: the stage matrix's number, from 1}
#'   \item{`stage`}{whole: the stage's number, from 1}
#'   \item{`stable_stage`}{number, share: the stage's share of the stable stage distribution w, the right eigenvector of lambda scaled to sum to 1}
#'   \item{`reproductive_value`}{number: the stage's reproductive value v, the left eigenvector of lambda scaled so that the first stage's is 1}
#' }
