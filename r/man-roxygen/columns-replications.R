#' @section Columns:
#' The columns of the `replications` table, as [mp_columns()] gives them:
#' \describe{
#'   \item{`replication`}{whole: the line's number, from 1}
#'   \item{`minimum`}{number, individuals: a replication's smallest total abundance (the column sorted on its own)}
#'   \item{`maximum`}{number, individuals: a replication's largest total abundance (the column sorted on its own)}
#'   \item{`terminal`}{number, individuals: a replication's last total abundance (the column sorted on its own)}
#' }
