#pragma once

#include "model/TCompactColumn.h"

namespace ternwick {

// The sd, minimum and maximum across replications of one year; NaN for each one the
// model file does not give.
struct TYearStatistics {
  double sd;
  double min;
  double max;
};

// The sd, minimum and maximum across replications of every year of one patch, as a
// model file gives them beside the mean (the patch's population), for the years
// firstYear, firstYear + 1, and so on. Owned by its patch.
class TPatchStatistics {
 public:
  TPatchStatistics(long firstYear, TCompactColumn sd, TCompactColumn min, TCompactColumn max);

  // The statistics of `year`; all NaN for a year outside the columns.
  TYearStatistics Get(long year) const;

  // The statistics of the `count` years from `firstYear` on, into the three arrays, as
  // Get gives them.
  void CopyTo(long firstYear, size_t count, double* sd, double* min, double* max) const;

 private:
  long firstYear_;
  TCompactColumn sd_;
  TCompactColumn min_;
  TCompactColumn max_;
};

}  // namespace ternwick
