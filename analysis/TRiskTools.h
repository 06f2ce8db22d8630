#pragma once

#include <vector>

#include "model/TModelResults.h"

namespace ternwick {

// The endpoints of population viability that a run's results give: the risk curves of
// its replications' extremes and the time to quasi-extinction of its crossing
// histogram. Every function reads the results only; a share without data is NaN.
class TRiskTools {
 public:
  // One point of the risk curves: the shares of replications whose minimum lies at or
  // below `threshold`, whose terminal abundance lies at or below it, and whose maximum
  // lies above it (strictly). At or below is what the files count: in every real run
  // file, the share of replications whose minimum is at or below the quasi-extinction
  // threshold equals the file's own risk from "Time to cross", and the share strictly
  // below does not where a minimum lies at the threshold. No real file has a maximum at
  // its explosion threshold, so the files do not tell the explosion side's rule; it stays
  // strictly above.
  struct RiskPoint {
    double threshold, intervalExtinction, terminalExtinction, intervalExplosion;
  };

  // One line of "Time to cross": its years, from the start year on (the last capped at
  // the last year), and the shares of the replications that first crossed each
  // threshold in them, alone and summed over the lines so far.
  struct Crossing {
    long yearFrom, yearTo;
    double extinction, explosion, extinctionCumulative, explosionCumulative;
    // The replications that fell to or below the quasi-extinction threshold by the end of
    // these years, and all replications: whole numbers, so that the median's test of
    // "at least half" is exact.
    double extinctionCount, replications;
  };

  // The 101 thresholds i * M / 100 for i = 0 ... 100, M the largest maximum of the
  // replications; none without replication lines.
  static std::vector<double> DefaultThresholds(const TModelResults& results);

  // The risk curves at `thresholds`, in their order; the shares are counts over the
  // replication lines, NaN without them.
  static std::vector<RiskPoint> RiskCurves(const TModelResults& results,
                                           const std::vector<double>& thresholds);

  // The lines of "Time to cross" from `startYear`, shares of the header's replication
  // count. Years need the crossing step: without it (or with no replication count) the
  // file gives no lines here. Throws std::runtime_error when the years pass the largest
  // `long`.
  static std::vector<Crossing> Crossings(const TModelResults& results, long startYear);

  // The last cumulative share of quasi-extinction; NaN without crossing lines.
  static double QuasiExtinctionRisk(const std::vector<Crossing>& crossings);
  // The last year of the first line whose cumulative share of quasi-extinction is at
  // least 0.5; false when there is none (it is then left unset).
  static bool MedianTimeToQuasiExtinction(const std::vector<Crossing>& crossings, long& year);
};

}  // namespace ternwick
