#pragma once

#include <array>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "analysis/TCentroids.h"
#include "analysis/TYearGrid.h"
#include "model/TModelResults.h"
#include "model/TPatches.h"
#include "tables/TRangeSettings.h"
#include "tables/TRowSink.h"
#include "tables/TTableDeclaration.h"

namespace ternwick {

// The centroid series behind the metrics table, each smoothed as the settings ask
// (the shifts are those of the weighted series).
struct TRangeMetrics {
  std::unique_ptr<TCentroids> mean, weighted, low, high, shift;
  // Per quantile of the settings, the weighted quantiles of x and y as one point a year,
  // and of the position along the bearing (as x, with y 0) when one is given.
  std::vector<std::unique_ptr<TCentroids>> quantiles, alongQuantiles;
  // The patches of the file whose carrying capacity is above 0: the range filling's
  // denominator (0: no range filling).
  long patchesWithCapacity = 0;
  // The populations the series were measured from, for the table's other columns.
  std::unique_ptr<TYearGrid> grid;
};

// The metrics table: one row a year of a file's totals, occupancy, centroids, extents,
// areas and movement. Holds no state.
class TMetricTables {
 public:
  // The smoothed centroid series of `patches` (borrowed), and the patches with a carrying
  // capacity from `results` when given; a note goes to `notes` when a smoothing window is
  // longer than the years of `file`.
  static TRangeMetrics Measure(const TPatches* patches, const TRangeSettings& settings,
                               const std::string& file, std::ostream& notes,
                               const TModelResults* results = nullptr);

  // The rows from `metrics`, which Measure made from the input's patches (the rows read
  // the populations from `metrics.grid`; without one they make their own). `meanSpeeds`,
  // when not null, receives the mean speed per year of the weighted, low and high
  // centroids over their whole paths (NaN without two positions).
  static void MetricRows(const TTableInput& input, const TRangeMetrics& metrics, TRowSink& sink,
                         std::array<double, 3>* meanSpeeds = nullptr);
  // Measure, then the rows (the table's producer).
  static void MetricRows(const TTableInput& input, TRowSink& sink);
};

}  // namespace ternwick
