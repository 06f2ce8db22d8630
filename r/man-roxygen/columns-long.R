#' @section Columns:
#' The columns of the `long` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`patch`}{text: the patch's name, as UTF-8}
#'   \item{`index`}{whole: the patch's place in the file's patch list, from 1}
#'   \item{`x`}{number, map unit: the patch's x coordinate}
#'   \item{`y`}{number, map unit: the patch's y coordinate}
#'   \item{`year`}{whole, year: the calendar year: the start year plus (time_step - 1) times the years of a time step (a year a step when the file's step is not a whole number of years)}
#'   \item{`time_step`}{whole, time steps: the time step, from 1: the state after that many steps of the run}
#'   \item{`population`}{number, individuals: the patch's mean population over the replications}
#'   \item{`sd`}{number, individuals: its standard deviation across replications (NA if not given)}
#'   \item{`min`}{number, individuals: its smallest value across replications (NA if not given)}
#'   \item{`max`}{number, individuals: its largest value across replications (NA if not given)}
#' }
