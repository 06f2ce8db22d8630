#' @section Columns:
#' The columns of the `patch-list` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`patch`}{text: the patch's name, as UTF-8}
#'   \item{`index`}{whole: the patch's place in the file's patch list, from 1}
#'   \item{`x`}{number, map unit: the patch's x coordinate}
#'   \item{`y`}{number, map unit: the patch's y coordinate}
#'   \item{`initial_abundance`}{number, individuals: the initial abundance}
#'   \item{`density_dependence`}{text: the type of density dependence: EX, CE, BH, LO, ...}
#'   \item{`rmax`}{number: the maximum growth rate}
#'   \item{`carrying_capacity`}{number, individuals: the carrying capacity K}
#'   \item{`k_sd`}{number, individuals: the standard deviation of K}
#'   \item{`allee`}{number: the Allee parameter}
#'   \item{`k_change`}{text: a constant, or the name of a file of K over time}
#'   \item{`dispersal_source_dd`}{number: the effect of source abundance on dispersal}
#'   \item{`catastrophe1_multiplier`}{number: the local multiplier of catastrophe 1}
#'   \item{`catastrophe1_probability`}{number: the local probability of catastrophe 1}
#'   \item{`include_in_total`}{logical: whether the patch counts in the total (TRUE or FALSE)}
#'   \item{`stage_matrix`}{text: the name of the stage matrix}
#'   \item{`relative_fecundity`}{number: the relative fecundity}
#'   \item{`relative_survival`}{number: the relative survival}
#'   \item{`local_threshold`}{number, individuals: the local extinction threshold}
#'   \item{`catastrophe2_multiplier`}{number: the local multiplier of catastrophe 2}
#'   \item{`catastrophe2_probability`}{number: the local probability of catastrophe 2}
#'   \item{`sd_matrix`}{text: the name of the sd matrix}
#'   \item{`dispersal_target_k`}{number, individuals: the target K below which dispersal is reduced}
#'   \item{`time_since_catastrophe1`}{number, time steps: the time since catastrophe 1}
#'   \item{`time_since_catastrophe2`}{number, time steps: the time since catastrophe 2}
#'   \item{`relative_dispersal`}{number: the relative dispersal}
#'   \item{`relative_variability_fecundity`}{number: the relative variability of fecundity}
#'   \item{`relative_variability_survival`}{number: the relative variability of survival}
#'   \item{`extra`}{text: anything after the 27th field, as text}
#' }
