#' @section Columns:
#' The columns of the `stages` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`stage`}{whole: the stage's number, from 1}
#'   \item{`name`}{text: the stage's name}
#'   \item{`weight`}{number: its relative weight}
#'   \item{`exclude`}{logical: whether the stage is excluded (TRUE or FALSE)}
#'   \item{`basis_for_dd`}{logical: whether it is a basis for density dependence}
#'   \item{`breeding`}{number, share: the proportion of the stage able to breed}
#'   \item{`relative_dispersal`}{number: its relative dispersal}
#'   \item{`catastrophe1_abundance_effect`}{number: catastrophe 1's effect on its abundance}
#'   \item{`catastrophe2_abundance_effect`}{number: catastrophe 2's effect on its abundance}
#' }
