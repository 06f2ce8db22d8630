#' @section Columns:
#' The columns of the `metrics` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`year`}{whole, year: the calendar year: the start year plus (time_step - 1) times the years of a time step (a year a step when the file's step is not a whole number of years)}
#'   \item{`time_step`}{whole, time steps: the time step, from 1: the state after that many steps of the run}
#'   \item{`total`}{number, individuals: total population: the sum of the patches' means}
#'   \item{`occupied`}{whole, patches: patches whose population is above the threshold}
#'   \item{`mean_x`}{number, map unit: x of the centroid of the occupied patches}
#'   \item{`mean_y`}{number, map unit: y of the centroid of the occupied patches}
#'   \item{`weighted_x`}{number, map unit: x of the population-weighted centroid}
#'   \item{`weighted_y`}{number, map unit: y of the population-weighted centroid}
#'   \item{`low_x`}{number, map unit: x of the weighted centroid of the low edge: the share of the population set by --proportion (proportion) at the smallest coordinates on the axis}
#'   \item{`low_y`}{number, map unit: y of the weighted centroid of the low edge}
#'   \item{`high_x`}{number, map unit: x of the weighted centroid of the high edge: the share of the population set by --proportion (proportion) at the largest coordinates on the axis}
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
#'   \item{`aoo_cells`}{whole, cells: the number of grid cells, of the side set by --aoo-cell (aoo_cell), that hold an occupied patch}
#'   \item{`aoo`}{number, map unit²: area of occupancy: aoo_cells times the cell's area}
#'   \item{`aoo_min`}{number, map unit²: the smallest aoo over the 16 grids shifted by quarters of a cell}
#'   \item{`eoo`}{number, map unit²: extent of occurrence: the larger of mcp_area and aoo (mcp_area without aoo)}
#'   \item{`x_qNN`}{number, map unit: the population-weighted quantile of x of the occupied patches, one per quantile q of --quantiles (NN: q's digits after "0.", at least two)}
#'   \item{`y_qNN`}{number, map unit: the population-weighted quantile of y of the occupied patches, one per quantile q of --quantiles}
#'   \item{`along_qNN`}{number, map unit: the population-weighted quantile of the occupied patches' position along the bearing of --along, one per quantile q of --quantiles}
#'   \item{`colonised`}{whole, patches: patches occupied this year and not in the year before}
#'   \item{`lost`}{whole, patches: patches occupied the year before and not this year}
#'   \item{`jaccard_first`}{number, share: the patches occupied both now and in the first year over those occupied in either}
#'   \item{`schoener_first`}{number, share: 1 - half the summed differences of each patch's share of the total, now and in the first year}
#' }
