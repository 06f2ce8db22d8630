#' @section Columns:
#' The columns of the `matrix-summary` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`matrix`}{whole: the stage matrix's number, from 1}
#'   \item{`name`}{text: the stage matrix's name}
#'   \item{`survival_multiplier`}{number: its survival multiplier}
#'   \item{`fecundity_multiplier`}{number: its fecundity multiplier}
#'   \item{`lambda`}{number: the dominant eigenvalue of the matrix}
#'   \item{`net_reproductive_rate`}{number: R0: the dominant eigenvalue of F (I - T)^-1, the matrix split into fecundities F and survivals T by the file's Constraints Matrix (0 marks a fecundity; without one, the first row from the second column, popbio's default); NA when T's spectral radius is 1 or more (survival_radius), as R0 then does not exist}
#'   \item{`generation_time`}{number, time steps: the mean age of the parents of the current cohort, lambda (v w) / (v F w), v and w the left and right eigenvectors of lambda (Bienvenu & Legendre 2015; the IUCN guidelines' generation length); NA for one stage or v F w of 0}
#'   \item{`generation_time_r0`}{number, time steps: ln R0 / ln lambda, popbio's generation time (NA for one stage, lambda of 1, R0 of 0 or less, or R0 NA)}
#'   \item{`survival_radius`}{number: the spectral radius of T, the survivals: R0 exists when it is below 1}
#'   \item{`damping_ratio`}{number: lambda over the next largest modulus of the eigenvalues (popbio's damping ratio; NA for one stage)}
#'   \item{`fecundities`}{text: the elements taken as fecundities, as (row,column) separated by spaces}
#' }
