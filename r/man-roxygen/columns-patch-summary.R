#' @section Columns:
#' The columns of the `patch-summary` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`patch`}{text: the patch's name, as UTF-8}
#'   \item{`index`}{whole: the patch's place in the file's patch list, from 1}
#'   \item{`x`}{number, map unit: the patch's x coordinate}
#'   \item{`y`}{number, map unit: the patch's y coordinate}
#'   \item{`local_occupancy_mean`}{number: the mean local occupancy over the replications ("Local Occupancy")}
#'   \item{`local_occupancy_sd`}{number: its standard deviation}
#'   \item{`local_occupancy_min`}{number: its smallest value}
#'   \item{`local_occupancy_max`}{number: its largest value}
#'   \item{`local_extinction_duration_mean`}{number, time steps: the mean duration of local extinction over the replications ("LocExtDur")}
#'   \item{`local_extinction_duration_sd`}{number, time steps: its standard deviation}
#'   \item{`local_extinction_duration_min`}{number, time steps: its smallest value}
#'   \item{`local_extinction_duration_max`}{number, time steps: its largest value}
#'   \item{`first_occupied_year`}{whole, year: the first year whose mean population is above 0}
#'   \item{`last_occupied_year`}{whole, year: the last year whose mean population is above 0}
#' }
