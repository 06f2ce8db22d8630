#' @section Columns:
#' The columns of the `matrices` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`kind`}{text: stage, sd, constraints, catastrophe1_effects or catastrophe2_effects}
#'   \item{`matrix`}{whole: the matrix's number within its kind, from 1}
#'   \item{`name`}{text: the matrix's name (NA for the constraints and the catastrophes)}
#'   \item{`row`}{whole: the row, from 1: the stage contributed to}
#'   \item{`column`}{whole: the column, from 1: the stage that contributes}
#'   \item{`value`}{number: the element as written: stage j's contribution to stage i at the next time step}
#' }
