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
#'   \item{`k_change`}{number: the yearly change of K, when the field is a number (NA when the field names a series file)}
#'   \item{`k_change_file`}{text: the field as written when it names a file of a yearly series (not a number), else NA}
#'   \item{`dispersal_source_dd`}{number: the effect of source abundance on dispersal}
#'   \item{`catastrophe1_multiplier`}{number: the local multiplier of catastrophe 1 (NA when the field names a series file)}
#'   \item{`catastrophe1_multiplier_file`}{text: the field as written when it names a file of a yearly series (not a number), else NA}
#'   \item{`catastrophe1_probability`}{number: the local probability of catastrophe 1 (NA when the field names a series file)}
#'   \item{`catastrophe1_probability_file`}{text: the field as written when it names a file of a yearly series (not a number), else NA}
#'   \item{`include_in_total`}{logical: whether the patch counts in the total (TRUE or FALSE)}
#'   \item{`stage_matrix`}{text: the name of the stage matrix}
#'   \item{`relative_fecundity`}{number: the relative fecundity (NA when the field names a series file)}
#'   \item{`relative_fecundity_file`}{text: the field as written when it names a file of a yearly series (not a number), else NA}
#'   \item{`relative_survival`}{number: the relative survival (NA when the field names a series file)}
#'   \item{`relative_survival_file`}{text: the field as written when it names a file of a yearly series (not a number), else NA}
#'   \item{`local_threshold`}{number, individuals: the local extinction threshold}
#'   \item{`catastrophe2_multiplier`}{number: the local multiplier of catastrophe 2 (NA when the field names a series file)}
#'   \item{`catastrophe2_multiplier_file`}{text: the field as written when it names a file of a yearly series (not a number), else NA}
#'   \item{`catastrophe2_probability`}{number: the local probability of catastrophe 2 (NA when the field names a series file)}
#'   \item{`catastrophe2_probability_file`}{text: the field as written when it names a file of a yearly series (not a number), else NA}
#'   \item{`sd_matrix`}{text: the name of the sd matrix}
#'   \item{`dispersal_target_k`}{number, individuals: the target K below which dispersal is reduced}
#'   \item{`time_since_catastrophe1`}{number, time steps: the time since catastrophe 1}
#'   \item{`time_since_catastrophe2`}{number, time steps: the time since catastrophe 2}
#'   \item{`relative_dispersal`}{number: the relative dispersal (NA when the field names a series file)}
#'   \item{`relative_dispersal_file`}{text: the field as written when it names a file of a yearly series (not a number), else NA}
#'   \item{`relative_variability_fecundity`}{number: the relative variability of fecundity (NA when the field names a series file)}
#'   \item{`relative_variability_fecundity_file`}{text: the field as written when it names a file of a yearly series (not a number), else NA}
#'   \item{`relative_variability_survival`}{number: the relative variability of survival (NA when the field names a series file)}
#'   \item{`relative_variability_survival_file`}{text: the field as written when it names a file of a yearly series (not a number), else NA}
#'   \item{`extra`}{text: anything after the 27th field, as text}
#' }
