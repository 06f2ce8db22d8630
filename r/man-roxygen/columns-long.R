#' @section Columns:
#' The columns of the `long` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`patch`}{text: the patch's name, as UTF-8}
#'   \item{`index`}{whole: the patch's place in the file's patch list, from 1}
#'   \item{`x`}{number, map unit: the patch's x coordinate}
#'   \item{`y`}{number, map unit: the patch's y coordinate}
#'   \item{`year`}{whole, year: the year (the start year for the first)}
#'   \item{`population`}{number, individuals: the patch's mean population over the replications}
#'   \item{`sd`}{number, individuals: its standard deviation across replications (NA if not given)}
#'   \item{`min`}{number, individuals: its smallest value across replications (NA if not given)}
#'   \item{`max`}{number, individuals: its largest value across replications (NA if not given)}
#' }
