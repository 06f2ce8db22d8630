#' @section Columns:
#' The columns of the `elasticities` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`matrix`}{whole: the stage matrix's number, from 1}
#'   \item{`row`}{whole: the row, from 1: the stage contributed to}
#'   \item{`column`}{whole: the column, from 1: the stage that contributes}
#'   \item{`value`}{number: the element as written}
#'   \item{`fecundity`}{logical: whether the element is a fecundity (0 in the file's Constraints Matrix; without one, the first row from the second column)}
#'   \item{`sensitivity`}{number: d lambda / d a_ij = v_i w_j / (v . w), v and w the left and right eigenvectors of lambda}
#'   \item{`elasticity`}{number, share: a_ij / lambda times the sensitivity: the share of lambda the element carries (they sum to 1)}
#' }
