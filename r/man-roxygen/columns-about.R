#' @section Columns:
#' The columns of the `about` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`file`}{text: the model file}
#'   \item{`version`}{text: the version of the program that wrote the file}
#'   \item{`title`}{text: the model's title}
#'   \item{`simulated_at`}{text: the date and time of the run as the file writes it}
#'   \item{`simulated_at_time`}{date-time, ISO 8601: the date and time of the run, local to the run (NA when the file's text does not read as one)}
#'   \item{`replications`}{whole: the number of replications}
#'   \item{`time_steps`}{whole: the number of time steps}
#'   \item{`patches`}{whole, patches: the number of patches}
#'   \item{`ema`}{number, individuals: expected minimum abundance: the mean of each replication's smallest total}
#'   \item{`sdma`}{number, individuals: the sample standard deviation of those minima}
#'   \item{`mean_max`}{number, individuals: the mean of each replication's largest total}
#'   \item{`mean_terminal`}{number, individuals: the mean of each replication's last total}
#'   \item{`quasi_extinction_threshold`}{number, individuals: the quasi-extinction threshold of the run (after "(pop mgmnt)")}
#'   \item{`explosion_threshold`}{number, individuals: the explosion threshold of the run}
#'   \item{`crossing_step`}{whole, time steps: the time steps of one line of "Time to cross"}
#'   \item{`quasi_extinction_risk`}{number, share: the share of replications that fell to or below the quasi-extinction threshold (as "Time to cross" counts them)}
#'   \item{`median_time_to_quasi_extinction`}{whole, year: the last year of the first line of "Time to cross" whose cumulative share of quasi-extinction is at least 0.5}
#'   \item{`initial_abundance`}{number, individuals: the initial abundance of the patches included in the total}
#'   \item{`terminal_q025`}{number, individuals: the 2.5% quantile of the replications' terminal totals (R's type 7)}
#'   \item{`terminal_median`}{number, individuals: the median of the replications' terminal totals (R's type 7)}
#'   \item{`terminal_q975`}{number, individuals: the 97.5% quantile of the replications' terminal totals (R's type 7)}
#'   \item{`replications_asked`}{whole: the replications the run was set to (setting line 7)}
#'   \item{`duration`}{whole, time steps: the duration of the run (setting line 8)}
#'   \item{`time_step_size`}{number, years: the size of a time step in time_step_unit, years in the program's files (setting line 36)}
#'   \item{`time_step_unit`}{text: the unit of a time step, as "years" (setting line 37)}
#'   \item{`terminal_sd`}{number, individuals: the sample standard deviation (n - 1) of the replications' terminal totals}
#'   \item{`ema_se`}{number, individuals: the standard error of ema: sdma over the square root of the replications}
#'   \item{`metapopulation_change`}{number, share: (mean_terminal - initial_abundance) / initial_abundance (NA when initial_abundance is 0)}
#'   \item{`growth_rate`}{number: the mean yearly growth of the mean total: (last "Pop. ALL" mean / first)^(1 / (time steps - 1)) (NA with fewer than 2 time steps or a first mean of 0)}
#'   \item{`harvest_mean`}{number, individuals: the mean total harvest over the replications (the first line of "Harvest")}
#'   \item{`harvest_sd`}{number, individuals: the standard deviation of the total harvest over the replications}
#'   \item{`harvest_min`}{number, individuals: the smallest total harvest of a replication}
#'   \item{`harvest_max`}{number, individuals: the largest total harvest of a replication}
#'   \item{`generation_time_used`}{number, years: the generation time G, in years, of the threat columns (0: fixed horizons; NA without time steps in years when G is the stage matrix's)}
#'   \item{`first_vu_year`}{whole, year: the first year whose red-list category (the threat table) is VU or higher; NA if none is, or without time steps in years}
#'   \item{`first_en_year`}{whole, year: the first year whose category is EN or CR}
#'   \item{`first_cr_year`}{whole, year: the first year whose category is CR}
#' }
