#include "pictures/TRiskPanels.h"

#include "analysis/TRiskTools.h"

namespace ternwick {

TRiskPanels TRiskPanels::Of(const TModelResults& results, long startYear) {
  TRiskPanels panels;
  for (const TRiskTools::RiskPoint& point :
       TRiskTools::RiskCurves(results, TRiskTools::DefaultThresholds(results))) {
    panels.thresholds.push_back(point.threshold);
    panels.shares.push_back(point.intervalExtinction);
  }
  if (results.quasiExtinctionThreshold > 0) {
    panels.quasiExtinctionThreshold = results.quasiExtinctionThreshold;
    for (const TRiskTools::Crossing& line : TRiskTools::Crossings(results, startYear)) {
      panels.crossingYears.push_back(line.yearTo);
      panels.crossingShares.push_back(line.extinctionCumulative);
    }
  }
  return panels;
}

}  // namespace ternwick
