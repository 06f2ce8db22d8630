/*
 * Gives each time step of an abundance series a threat category from its decline, its small and
 * declining numbers, and its chance of quasi-extinction. Horizon turns windows in years or
 * generations into time steps, and CrossedBy spreads the crossing lines into one cumulative share
 * per step. Classify needs that series to be as long as the totals and takes the highest category
 * of its three criteria. GenerationYears supplies a generation length in years, given directly or
 * derived from a stage matrix.
 */
#include "analysis/TThreatTools.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/TStageMatrixTools.h"
#include "model/TError.h"
#include "model/TNumberTools.h"

namespace ternwick {

namespace {

constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// A threshold met exactly qualifies: a decline computed from decimals (1 - 70/100 is
// 0.30000000000000004, 1 - 0.7 may be a hair below 0.3) meets it within 1e-12.
bool Meets(double value, double threshold) {
  return !std::isnan(value) && value >= threshold - 1e-12;
}

using TCategory = TThreatTools::TCategory;

// The first rule (CR, EN, VU in that order) that applies and is met; kNone when none is
// met, kMissing when no rule could be judged.
TCategory FirstMet(const double (&values)[3], const bool (&met)[3]) {
  // Tells a rule that was judged and failed from one that had no data. If the first value is NaN,
  // the second fails and the third is met, the result is kVulnerable.
  bool judged = false;
  const TCategory levels[3] = {TCategory::kCritical, TCategory::kEndangered,
                               TCategory::kVulnerable};
  for (int k = 0; k < 3; ++k) {
    if (std::isnan(values[k])) continue;
    judged = true;
    if (met[k]) return levels[k];
  }
  return judged ? TCategory::kNone : TCategory::kMissing;
}

}  // namespace

long TThreatTools::Horizon(double years, double generations, const Settings& settings) {
  // The longer of the two spans counts, up to 100 years. With 10 years, 3 generations and a
  // generation of 7 years it is 21 years. `stepYears` must be above 0.
  const double span = std::min(100.0, std::max(years, generations * settings.generationYears));
  const double steps = span / settings.stepYears;
  const double whole = std::round(steps);
  // A quotient within rounding error of a whole number is taken as that number, so 21 plus a hair
  // stays 21, while 21.4 goes up to 22 and the window covers the full span.
  const double chosen = std::fabs(steps - whole) <= 1e-9 * std::max(1.0, whole) ? whole
                                                                                  : std::ceil(steps);
  return std::max(1L, static_cast<long>(chosen));
}

std::vector<double> TThreatTools::CrossedBy(const std::vector<TRiskTools::Crossing>& crossings,
                                            long timeSteps) {
  std::vector<double> shares;
  if (crossings.empty() || timeSteps < 1) return shares;
  shares.assign(static_cast<size_t>(timeSteps), 0);
  // The lines must be in order of yearTo, which is compared with the step number counted from 1.
  // Counts of 10 and 30 among 100 replications, with lines ending at 2 and 5, give 0, 0.1, 0.1,
  // 0.1, 0.3, 0.3 for six steps.
  size_t line = 0;
  double count = 0;
  for (long t = 1; t <= timeSteps; ++t) {
    while (line < crossings.size() && crossings[line].yearTo <= t) {
      // Replaced, not added to: extinctionCount is already cumulative. A line counts only once its
      // last year is reached.
      count = crossings[line].extinctionCount;
      ++line;
    }
    shares[static_cast<size_t>(t - 1)] = count / crossings.front().replications;
  }
  return shares;
}

std::vector<TThreatTools::Year> TThreatTools::Classify(const std::vector<double>& totals,
                                                       const std::vector<double>& crossedBy,
                                                       const Settings& settings) {
  const long steps = static_cast<long>(totals.size());
  // With a generation of 4 years and steps of 1 year the windows are 4, 8, 12, 20 and 100 steps.
  const long h1 = Horizon(3, 1, settings), h2 = Horizon(5, 2, settings),
             h3 = Horizon(10, 3, settings), h5 = Horizon(20, 5, settings),
             h100 = Horizon(100, 0, settings);
  // If the lengths differ, every chance of extinction is NaN and criterion `e` is kMissing
  // throughout.
  const bool crossings = static_cast<long>(crossedBy.size()) == steps;
  // d(t, h) and P(t, h), t from 1.
  auto decline = [&](long t, long h) {
    // A decline needs its whole window inside the run; unlike `extinction` below, it is not judged
    // on a shorter one.
    if (t + h > steps) return kMissing;
    const double now = totals[static_cast<size_t>(t - 1)];
    if (now == 0 || std::isnan(now)) return kMissing;
    return 1 - totals[static_cast<size_t>(t + h - 1)] / now;
  };
  // P(t, h) over the steps the run has left when h runs past them (`cut` then true).
  auto extinction = [&](long t, long h, bool& cut) {
    cut = t + h > steps;
    const long used = std::min(h, steps - t);
    if (!crossings || used < 1) return kMissing;
    const double now = crossedBy[static_cast<size_t>(t - 1)];
    if (now >= 1) return kMissing;
    // The chance among the replications that had not yet crossed at t. Shares of 0.2 now and 0.6
    // at the window's end give 0.4 / 0.8 = 0.5. When all have crossed, none is left to judge.
    return (crossedBy[static_cast<size_t>(t + used - 1)] - now) / (1 - now);
  };
  std::vector<Year> years;
  years.reserve(totals.size());
  for (long t = 1; t <= steps; ++t) {
    Year year{};
    year.total = totals[static_cast<size_t>(t - 1)];
    year.reduction = decline(t, h3);
    year.decline2g = decline(t, h2);
    year.decline1g = decline(t, h1);
    // The tests run from the strictest threshold down, so a decline of 0.55 stops at kEndangered.
    year.a = std::isnan(year.reduction)       ? TCategory::kMissing
             : Meets(year.reduction, 0.80) ? TCategory::kCritical
             : Meets(year.reduction, 0.50) ? TCategory::kEndangered
             : Meets(year.reduction, 0.30) ? TCategory::kVulnerable
                                           : TCategory::kNone;
    const double mature = settings.matureShare * year.total;
    const double declines[3] = {year.decline1g, year.decline2g, year.reduction};
    // Both halves must hold at the same level: 2000 mature individuals with a decline of 0.22 over
    // two generations meet the second rule, though never the first, whose limit is 250.
    const bool smallAndDeclining[3] = {mature < 250 && Meets(year.decline1g, 0.25),
                                       mature < 2500 && Meets(year.decline2g, 0.20),
                                       mature < 10000 && Meets(year.reduction, 0.10)};
    year.c1 = FirstMet(declines, smallAndDeclining);
    year.pExtinction3g = extinction(t, h3, year.cut3g);
    year.pExtinction5g = extinction(t, h5, year.cut5g);
    year.pExtinction100y = extinction(t, h100, year.cut100y);
    const bool likely[3] = {Meets(year.pExtinction3g, 0.5), Meets(year.pExtinction5g, 0.2),
                            Meets(year.pExtinction100y, 0.1)};
    // A window cut short judges its rule only when it already meets it.
    const bool cut[3] = {year.cut3g, year.cut5g, year.cut100y};
    const double chances[3] = {year.pExtinction3g, year.pExtinction5g, year.pExtinction100y};
    double judged[3];
    // The cumulative share cannot fall in later steps, so a threshold met in a short window stays
    // met, while one not met proves nothing. A cut five-generation window at 0.25 gives
    // kEndangered; at 0.15 it counts as missing.
    for (int k = 0; k < 3; ++k) judged[k] = cut[k] && !likely[k] ? kMissing : chances[k];
    year.e = FirstMet(judged, likely);
    // The maximum compares enumerator values, so the result depends on the order in which
    // TCategory declares its levels.
    year.category = std::max({year.a, year.c1, year.e});
    years.push_back(year);
  }
  return years;
}

const char* TThreatTools::Name(TCategory category) {
  switch (category) {
    case TCategory::kCritical:
      return "CR";
    case TCategory::kEndangered:
      return "EN";
    case TCategory::kVulnerable:
      return "VU";
    case TCategory::kNone:
      return "none";
    case TCategory::kMissing:
      break;
  }
  // kMissing ends here with an empty name, distinct from the "none" of a step that was judged.
  return "";
}

double TThreatTools::GenerationYears(double given, bool automatic, const TModelResults& results,
                                     double stepYears, const std::string& label,
                                     const std::string& file, std::string* fallBack) {
  // A given value is passed on as it is, without a check, and the results are not read.
  if (!automatic) return given;
  const TDemography& d = results.demography;
  if (!d.Present() || d.stageMatrices.empty()) {
    // A caller that passes `fallBack` gets the reason and 0 instead of an exception. In Horizon a
    // generation of 0 leaves only the span in years to count. On success the string is not
    // touched.
    if (fallBack != nullptr) {
      *fallBack = file + " has no stage matrix";
      return 0;
    }
    throw TArgumentError(label + " 'auto' needs a stage matrix, and " + file + " has none");
  }
  // Only the first stage matrix is used, split by the file's own constraints where it has enough
  // of them.
  const TStageMatrixTools::Summary summary = TStageMatrixTools::Summarise(
      d.stageMatrices.front().values, d.stages,
      TStageMatrixTools::FecundityMask(d.constraints, d.stages));
  if (!std::isfinite(summary.generationTime) || summary.generationTime < 0) {
    const std::string why = "the first stage matrix of " + file +
                            " has no generation time (lambda " +
                            TNumberTools::ShortestToString(summary.lambda) + ")";
    if (fallBack != nullptr) {
      *fallBack = why;
      return 0;
    }
    throw TArgumentError(label + " 'auto': " + why);
  }
  // Summarise counts in time steps: 3.5 steps of 2 years are 7 years.
  return summary.generationTime * stepYears;
}

}  // namespace ternwick
