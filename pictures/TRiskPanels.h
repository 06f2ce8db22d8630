#pragma once

#include <vector>

#include "model/TModelResults.h"

namespace ternwick {

// What the picture and the view draw of a run's risk of decline: the risk curve (the
// default thresholds and the share of replications whose minimum lies below each, up to a
// little past the last threshold where the share changes; empty without replication
// lines) and, when the quasi-extinction threshold is above 0 or a line of "Time to cross"
// counts a crossing, the last year of each line with the cumulative share of
// quasi-extinction.
struct TRiskPanels {
  std::vector<double> thresholds;
  std::vector<double> shares;
  double quasiExtinctionThreshold = 0;
  std::vector<long> crossingYears;
  std::vector<double> crossingShares;
  bool crossingsShown = false;

  bool HasCurve() const { return !thresholds.empty(); }
  bool HasCrossings() const { return crossingsShown && !crossingYears.empty(); }

  // The panels of `results`, its years from `startYear`. Throws as
  // TRiskTools::Crossings.
  static TRiskPanels Of(const TModelResults& results, long startYear);
};

}  // namespace ternwick
