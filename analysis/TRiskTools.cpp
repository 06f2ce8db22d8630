/*
 * Turns the per-replication results of a model run into risk figures. One part compares lowest,
 * final and highest populations with a list of thresholds and gives the share of replications
 * beyond each. The other adds up threshold crossings per interval of years into running counts and
 * shares, from which the overall risk and the median time are then read.
 */
#include "analysis/TRiskTools.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace ternwick {

std::vector<double> TRiskTools::DefaultThresholds(const TModelResults& results) {
  std::vector<double> thresholds;
  if (results.maximum.empty()) return thresholds;
  const double top = *std::max_element(results.maximum.begin(), results.maximum.end());
  // Gives 101 evenly spaced thresholds from 0 to the largest maximum: with a top of 250, i = 50
  // gives 125.
  for (int i = 0; i <= 100; ++i) {
    // i * top / 100 exactly as written; scaled first only where the product overflows.
    const double threshold = static_cast<double>(i) * top / 100;
    thresholds.push_back(std::isfinite(threshold) || !std::isfinite(top) ? threshold
                         : i == 100                                      ? top
                                                                         : top / 100 * i);
  }
  return thresholds;
}

std::vector<TRiskTools::RiskPoint> TRiskTools::RiskCurves(const TModelResults& results,
                                                          const std::vector<double>& thresholds) {
  std::vector<RiskPoint> points;
  // The number of maxima divides all three counts, so the three lists need equal lengths for the
  // shares to be right.
  const double lines = static_cast<double>(results.maximum.size());
  for (const double threshold : thresholds) {
    if (lines == 0) {
      const double none = std::numeric_limits<double>::quiet_NaN();
      points.push_back({threshold, none, none, none});
      continue;
    }
    auto count = [](const std::vector<double>& values, auto beyond) {
      return static_cast<double>(std::count_if(values.begin(), values.end(), beyond));
    };
    // Low populations count at or below the threshold, high ones strictly above it: maxima 10, 20,
    // 30, 40 at threshold 20 give 2 / 4 = 0.5.
    points.push_back(
        {threshold, count(results.minimum, [threshold](double v) { return v <= threshold; }) / lines,
         count(results.terminal, [threshold](double v) { return v <= threshold; }) / lines,
         count(results.maximum, [threshold](double v) { return v > threshold; }) / lines});
  }
  return points;
}

std::vector<TRiskTools::Crossing> TRiskTools::Crossings(const TModelResults& results,
                                                        long startYear) {
  std::vector<Crossing> lines;
  const long step = results.crossingStep;
  const double replications = static_cast<double>(results.ReplicationCount());
  if (step < 1 || replications <= 0 || results.timeSteps < 1) return lines;
  // Both lists are read at the same index, so the shorter one sets the limit.
  const long count = static_cast<long>(
      std::min(results.extinctionCrossings.size(), results.explosionCrossings.size()));
  // Compared by subtraction, because computing the last year first could itself overflow.
  if (startYear > std::numeric_limits<long>::max() - (results.timeSteps - 1)) {
    throw std::runtime_error("The " + std::to_string(results.timeSteps) +
                             " years from start year " + std::to_string(startYear) +
                             " pass the largest year");
  }
  const long lastYear = startYear + (results.timeSteps - 1);
  // The counts are whole numbers (the reader checks them), summed exactly; each share is
  // one division of a count by the replications, so a running share of 10 out of 20 is
  // exactly 0.5.
  double extinctions = 0;
  double explosions = 0;
  // Lines past the time steps (a file's count is checked as it is read) are left out.
  for (long k = 0; k < count && k < (results.timeSteps + step - 1) / step; ++k) {
    const double first = results.extinctionCrossings[static_cast<size_t>(k)];
    const double second = results.explosionCrossings[static_cast<size_t>(k)];
    extinctions += first;
    explosions += second;
    const long from = startYear + k * step;
    // The last interval is cut at the final year: from 2000, those 3 lines cover 2000-2003,
    // 2004-2007 and 2008-2009.
    const long to = k * step + step - 1 >= results.timeSteps - 1 ? lastYear : from + step - 1;
    lines.push_back({from, to, first / replications, second / replications,
                     extinctions / replications, explosions / replications, extinctions,
                     replications});
  }
  return lines;
}

// The shares accumulate line by line, so the last line holds the risk over the whole run; NaN
// tells no data from a risk of 0.
double TRiskTools::QuasiExtinctionRisk(const std::vector<Crossing>& crossings) {
  return crossings.empty() ? std::numeric_limits<double>::quiet_NaN()
                           : crossings.back().extinctionCumulative;
}

// Gives the end of the first interval by which half the replications have crossed, so the answer
// is only as fine as the interval. When it returns false, year is left as it was.
bool TRiskTools::MedianTimeToQuasiExtinction(const std::vector<Crossing>& crossings, long& year) {
  for (const Crossing& line : crossings) {
    // Half of the replications or more, on the counts.
    if (2 * line.extinctionCount >= line.replications) {
      year = line.yearTo;
      return true;
    }
  }
  return false;
}

}  // namespace ternwick
