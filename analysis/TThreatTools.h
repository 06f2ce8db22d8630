#pragma once

#include <string>
#include <vector>

#include "analysis/TRiskTools.h"
#include "model/TModelResults.h"

namespace ternwick {

// The red-list threat of every time step of a run, by the criteria A (reduction), C1
// (small and declining) and E (quantitative analysis), from the mean total of each step
// ("Pop. ALL") and the quasi-extinction crossings ("Time to cross"). Pure functions of
// their inputs.
class TThreatTools {
 public:
  // A category, ordered: kNone < kVulnerable < kEndangered < kCritical; kMissing when a
  // criterion cannot be judged.
  enum class TCategory { kMissing = -1, kNone = 0, kVulnerable, kEndangered, kCritical };

  // What the classification takes beside the series.
  struct Settings {
    double stepYears = 1;       // s: the length of a time step, in years (above 0)
    double generationYears = 0; // G: the generation time in years (0: horizons are fixed years)
    double matureShare = 1;     // m: the share of the total counted as mature (0 to 1)
  };

  // One time step's measures (NaN where missing) and categories. A chance of E whose
  // window runs past the last step is taken over the steps left (cut3g, cut5g, cut100y
  // true): a lower bound of the chance over the whole window, as the share crossed only
  // grows with time.
  struct Year {
    double total, reduction, decline2g, decline1g;
    TCategory a, c1;
    double pExtinction3g, pExtinction5g, pExtinction100y;
    TCategory e, category;
    bool cut3g, cut5g, cut100y;
  };

  // The horizon of `years` years or `generations` generations, whichever is longer, at
  // most 100 years, in whole time steps (rounded up): ceil(min(100, max(y, k G)) / s). A
  // quotient within 1e-9 of a whole number is that number, so 10 years of 0.1-year steps
  // are 100 steps.
  static long Horizon(double years, double generations, const Settings& settings);

  // The category of every step t = 1..T of `totals` (N(t), T = its size). `crossedBy`
  // holds C(t), the share of replications crossed by the end of step t, for t = 1..T; empty
  // when the file has no crossings, which leaves criterion E missing. Each rule of E is
  // judged by the longest window the run allows: a chance over a window cut short that
  // already meets the rule's threshold meets it; one that does not leaves the rule
  // unjudged (it might be met over the whole window). The category is the highest met
  // among the criteria that could be judged.
  static std::vector<Year> Classify(const std::vector<double>& totals,
                                    const std::vector<double>& crossedBy, const Settings& settings);

  // C(t) for t = 1..timeSteps from the lines of "Time to cross" read from step 1 (each
  // line's yearTo its last step): the running count of the lines whose last step is at
  // most t, over the replications. Empty without lines.
  static std::vector<double> CrossedBy(const std::vector<TRiskTools::Crossing>& crossings,
                                       long timeSteps);

  // "CR", "EN", "VU", "none", or "" for kMissing.
  static const char* Name(TCategory category);

  // The generation time in years that `settings` asks for from `results`: `given` when it
  // is 0 or more, else (auto) the first stage matrix's generation time (the mean age of
  // the parents, split by the file's Constraints Matrix) times the step's years. Throws
  // TArgumentError naming `label` and `file` when the file has no stage matrix, or its
  // first has no generation time; with `fallBack`, returns 0 then instead and says why
  // there.
  static double GenerationYears(double given, bool automatic, const TModelResults& results,
                                double stepYears, const std::string& label,
                                const std::string& file, std::string* fallBack = nullptr);
};

}  // namespace ternwick
