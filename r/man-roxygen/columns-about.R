#' @section Columns:
#' The columns of the `about` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`file`}{text: the model file}
#'   \item{`version`}{text: the version of the program that wrote the file}
#'   \item{`title`}{text: the model's title}
#'   \item{`simulated_at`}{text: the date and time of the run as the file writes it}
#'   \item{`simulated_at_time`}{date-time, ISO 8601: the same as a date and time, local to the run (NA when it does not read as one)}
#'   \item{`replications`}{whole: the number of replications}
#'   \item{`time_steps`}{whole: the number of time steps}
#'   \item{`patches`}{whole, patches: the number of patches}
#'   \item{`ema`}{number, individuals: expected minimum abundance: the mean of each replication's smallest total}
#'   \item{`sdma`}{number, individuals: the sample standard deviation of those minima}
#'   \item{`mean_max`}{number, individuals: the mean of each replication's largest total}
#'   \item{`mean_terminal`}{number, individuals: the mean of each replication's last total}
#' }
