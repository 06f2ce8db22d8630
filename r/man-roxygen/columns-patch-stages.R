#' @section Columns:
#' The columns of the `patch-stages` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`patch`}{text: the patch's name, as UTF-8}
#'   \item{`index`}{whole: the patch's place in the file's patch list, from 1}
#'   \item{`x`}{number, map unit: the patch's x coordinate}
#'   \item{`y`}{number, map unit: the patch's y coordinate}
#'   \item{`stage`}{whole: the stage's number, from 1}
#'   \item{`initial_abundance`}{number, individuals: the stage's initial abundance in the patch}
#' }
