#' @section Columns:
#' The columns of the `threat` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`year`}{whole, year: the calendar year: the start year plus (time_step - 1) times the years of a time step (a year a step when the file's step is not a whole number of years)}
#'   \item{`time_step`}{whole, time steps: the time step, from 1: the state after that many steps of the run}
#'   \item{`total`}{number, individuals: N(t): the mean total of the time step}
#'   \item{`reduction`}{number, share: 1 - N(t + H3) / N(t), H3 = H(10, 3) (NA past the last step or when N(t) is 0)}
#'   \item{`decline_2g`}{number, share: the same over H2 = H(5, 2)}
#'   \item{`decline_1g`}{number, share: the same over H1 = H(3, 1)}
#'   \item{`category_a`}{category, none < VU < EN < CR: criterion A: CR for a reduction of 0.80 or more, EN 0.50, VU 0.30, else none}
#'   \item{`category_c1`}{category, none < VU < EN < CR: criterion C1, M the mature share times N(t): CR if M < 250 and decline_1g >= 0.25, else EN if M < 2500 and decline_2g >= 0.20, else VU if M < 10000 and reduction >= 0.10, else none; a rule whose decline is NA does not apply}
#'   \item{`p_extinction_3g`}{number, share: the share of the replications not yet crossed to or below the quasi-extinction threshold that cross it within H3: (C(t + H3) - C(t)) / (1 - C(t)), C(t) the share crossed by the end of step t; over the steps left when H3 runs past the last step (a lower bound, see e_windows_cut)}
#'   \item{`p_extinction_5g`}{number, share: the same within H5 = H(20, 5)}
#'   \item{`p_extinction_100y`}{number, share: the same within 100 years}
#'   \item{`e_windows_cut`}{text: the windows of E that run past the last step, so that their chance is taken over the steps left: "3g", "5g" and "100y", separated by spaces, or "none" (NA where no chance can be taken: without crossings, or at the last step)}
#'   \item{`category_e`}{category, none < VU < EN < CR: criterion E: CR if p_extinction_3g >= 0.5, else EN if p_extinction_5g >= 0.2, else VU if p_extinction_100y >= 0.1, else none; a window cut short judges its rule only when its chance already meets it}
#'   \item{`category`}{category, none < VU < EN < CR: the highest of category_a, category_c1 and category_e among those judged}
#'   \item{`criteria_judged`}{text: the criteria that could be judged at the step ("A", "C1" and "E", separated by spaces, or "none"): a category of none where A is not judged, as at the end of a run, is no judgement of A}
#' }
