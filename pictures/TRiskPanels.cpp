/*
 * Turns a run's results into parallel vectors for drawing: first the risk curve, its flat tail
 * trimmed, then the crossings if there are any to show.
 */
#include "pictures/TRiskPanels.h"

#include <algorithm>

#include "analysis/TRiskTools.h"

namespace ternwick {

TRiskPanels TRiskPanels::Of(const TModelResults& results, long startYear) {
  TRiskPanels panels;
  for (const TRiskTools::RiskPoint& point :
       TRiskTools::RiskCurves(results, TRiskTools::DefaultThresholds(results))) {
    panels.thresholds.push_back(point.threshold);
    panels.shares.push_back(point.intervalExtinction);
  }
  // The curve ends a little (a twentieth of its thresholds) past its last change.
  size_t last = 0;
  for (size_t k = 1; k < panels.shares.size(); ++k) {
    if (panels.shares[k] != panels.shares[k - 1]) last = k;
  }
  // With 100 shares last changing at index 40, keep is min(100, 41 + 5) = 46. The min stops resize
  // from padding the curve with zeros when the last change is near the end.
  const size_t keep = std::min(panels.shares.size(),
                               last + 1 + std::max<size_t>(1, panels.shares.size() / 20));
  // A curve that never changes leaves last at 0 and stays whole; trimming would cut it to a short
  // stub.
  if (last > 0) {
    panels.thresholds.resize(keep);
    panels.shares.resize(keep);
  }
  bool crossed = false;
  for (const double count : results.extinctionCrossings) crossed = crossed || count > 0;
  if (results.quasiExtinctionThreshold > 0 || crossed) {
    panels.crossingsShown = true;
    panels.quasiExtinctionThreshold = results.quasiExtinctionThreshold;
    for (const TRiskTools::Crossing& line : TRiskTools::Crossings(results, startYear)) {
      panels.crossingYears.push_back(line.yearTo);
      panels.crossingShares.push_back(line.extinctionCumulative);
    }
  }
  return panels;
}

}  // namespace ternwick
