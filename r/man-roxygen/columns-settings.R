#' @section Columns:
#' The columns of the `settings` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`line`}{whole: the line's number, from 7 to 44}
#'   \item{`text`}{text: the line as the file writes it}
#' }
