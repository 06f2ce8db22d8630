#' @section Columns:
#' The columns of the `metrics` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`year`}{whole, year: the year (the start year for the first)}
#'   \item{`total`}{number, individuals: total population: the sum of the patches' means}
#'   \item{`occupied`}{whole, patches: patches whose population is above the threshold}
#'   \item{`mean_x`}{number, map unit: x of the centroid of the occupied patches}
#'   \item{`mean_y`}{number, map unit: y of the centroid of the occupied patches}
#'   \item{`weighted_x`}{number, map unit: x of the population-weighted centroid}
#'   \item{`weighted_y`}{number, map unit: y of the population-weighted centroid}
#'   \item{`low_x`}{number, map unit: x of the weighted centroid of the low edge: the share `proportion` of the population at the smallest coordinates on the axis}
#'   \item{`low_y`}{number, map unit: y of the weighted centroid of the low edge}
#'   \item{`high_x`}{number, map unit: x of the weighted centroid of the high edge: the share `proportion` of the population at the largest coordinates on the axis}
#'   \item{`high_y`}{number, map unit: y of the weighted centroid of the high edge}
#'   \item{`mcp_area`}{number, map unit²: area of the minimum convex polygon around the occupied patches}
#'   \item{`shift_x`}{number, map unit: change of weighted_x from the year before}
#'   \item{`shift_y`}{number, map unit: change of weighted_y from the year before}
#'   \item{`weighted_distance`}{number, map unit: distance the weighted centroid moved since its last earlier position}
#'   \item{`weighted_speed`}{number, map unit/year: weighted_distance per year}
#'   \item{`weighted_bearing`}{number, degree: direction of that move, from 0 to 360 (NA when it did not move)}
#'   \item{`weighted_displacement`}{number, map unit: straight distance of the weighted centroid from its first position}
#'   \item{`low_distance`}{number, map unit: distance the low-edge centroid moved since its last earlier position}
#'   \item{`low_speed`}{number, map unit/year: low_distance per year}
#'   \item{`low_bearing`}{number, degree: direction of that move}
#'   \item{`high_distance`}{number, map unit: distance the high-edge centroid moved since its last earlier position}
#'   \item{`high_speed`}{number, map unit/year: high_distance per year}
#'   \item{`high_bearing`}{number, degree: direction of that move}
#'   \item{`range_filling`}{number, share: occupied patches over the patches whose carrying capacity is above 0}
#' }
