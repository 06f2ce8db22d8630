/*
 * Classifies the threat of each time step of a run and writes it as rows. Of does the calculation:
 * it settles the years of a step, then the generation time, then hands both with the mean totals
 * to TThreatTools. ThreatRows, FirstYear and NoteFallBack read its result, in which index t stands
 * for time step t + 1. The calendar year comes from TYearLabels, not from the classification.
 */
#include "tables/TThreatTables.h"

#include <cmath>
#include <ostream>
#include <string>
#include <utility>

#include "analysis/TRiskTools.h"
#include "model/TError.h"
#include "model/TPatchLine.h"
#include "model/TTextTools.h"
#include "tables/TRow.h"
#include "tables/TYearLabels.h"

namespace ternwick {

TThreatTables::Threat TThreatTables::Of(const std::string& file, const TModelResults& results,
                                        const TRangeSettings& settings, bool required) {
  Threat threat;
  // This comes before the step check, so a file without results gives no years even when
  // `required` is set.
  if (results.total.mean.empty()) return threat;
  std::string why;
  const double step = TYearLabels::StepYears(results, settings, &why);
  // A step of 0 means none was found, and `why` then holds the reason, worded to follow the file
  // name directly.
  if (step <= 0) {
    if (!required) return threat;
    throw TArgumentError("The threat table needs time steps in years: " + file + why +
                         "; give the years of a step with " + settings.yearsPerStepLabel);
  }
  threat.stepYears = step;
  // A null last argument leaves no place to report a fallback, so a generation time that was asked
  // for is not quietly replaced. Only the default setting passes fallBack.
  threat.generationYears = TThreatTools::GenerationYears(
      settings.generationTime, settings.generationAuto, results, step, settings.generationLabel,
      file, settings.generationGiven ? nullptr : &threat.fallBack);
  TThreatTools::Settings classify;
  classify.stepYears = step;
  classify.generationYears = threat.generationYears;
  classify.matureShare = settings.matureShare;
  const long steps = static_cast<long>(results.total.mean.size());
  threat.years = TThreatTools::Classify(
      results.total.mean, TThreatTools::CrossedBy(TRiskTools::Crossings(results, 1), steps),
      classify);
  return threat;
}

// Relies on the order of the category enum, and leaves `year` untouched when it returns false.
// With start year 2000 and 5-year steps, index 3 is kept under 2003 and labelled 2000 + 3 * 5 =
// 2015.
bool TThreatTables::FirstYear(const Threat& threat, TThreatTools::TCategory level,
                              const TYearLabels& labels, long startYear, long& year) {
  for (size_t t = 0; t < threat.years.size(); ++t) {
    if (threat.years[t].category >= level) {
      year = labels.Year(startYear + static_cast<long>(t));
      return true;
    }
  }
  return false;
}

void TThreatTables::NoteFallBack(const std::string& file, const TModelResults& results,
                                 const TRangeSettings& settings, std::ostream& notes) {
  if (settings.generationGiven || !settings.generationAuto) return;
  // Not required here: a file whose steps are not in years gives an empty fallBack and so no note,
  // rather than an error.
  const Threat threat = Of(file, results, settings, false);
  if (threat.fallBack.empty()) return;
  notes << "Note: " << threat.fallBack << ", so the red-list windows are fixed years "
        << "(generation time 0); " << settings.generationLabel << " sets one\n";
}

void TThreatTables::ThreatRows(const TTableInput& input, TRowSink& sink) {
  const std::string& file = input.file;
  const TModelResults& results = input.results;
  const TRangeSettings& settings = input.settings;
  // Required here, so an unusable time step throws before any row is emitted.
  const Threat threat = Of(file, results, settings, true);
  const TYearLabels labels = TYearLabels::Of(file, results, settings);
  TRow cells(input.columns);
  auto category = [](TThreatTools::TCategory c) {
    return TCell::TextOrMissing(TThreatTools::Name(c));
  };
  for (size_t t = 0; t < threat.years.size(); ++t) {
    const TThreatTools::Year& y = threat.years[t];
    // The year moves by the whole years of a step while time_step counts by one: from 2000 with
    // 5-year steps, the second row has year 2005 and time_step 2.
    cells.Set("year", TCell::Whole(labels.Year(settings.startYear + static_cast<long>(t))));
    cells.Set("time_step", TCell::Whole(static_cast<long>(t) + 1));
    cells.Set("total", TCell::Maybe(y.total));
    cells.Set("reduction", TCell::Maybe(y.reduction));
    cells.Set("decline_2g", TCell::Maybe(y.decline2g));
    cells.Set("decline_1g", TCell::Maybe(y.decline1g));
    cells.Set("category_a", category(y.a));
    cells.Set("category_c1", category(y.c1));
    cells.Set("p_extinction_3g", TCell::Maybe(y.pExtinction3g));
    cells.Set("p_extinction_5g", TCell::Maybe(y.pExtinction5g));
    cells.Set("p_extinction_100y", TCell::Maybe(y.pExtinction100y));
    std::string cut;
    // Lists the windows that were cut, parted by spaces: cut3g and cut100y alone give "3g 100y".
    // The first pair spells out its type so that the braces after it can be read as the same type.
    for (const auto& [window, isCut] : {std::pair<const char*, bool>{"3g", y.cut3g},
                                        {"5g", y.cut5g},
                                        {"100y", y.cut100y}}) {
      if (isCut) cut += (cut.empty() ? "" : " ") + std::string(window);
    }
    // "none" says no window was cut. When all three probabilities are NaN the cell is missing
    // instead, whatever the cut flags say.
    if (cut.empty()) cut = "none";
    // The cells hold views of these texts, which live until the row is emitted.
    cells.Set("e_windows_cut", std::isnan(y.pExtinction3g) && std::isnan(y.pExtinction5g) &&
                                       std::isnan(y.pExtinction100y)
                                   ? TCell::Missing()
                                   : TCell::Text(cut));
    cells.Set("category_e", category(y.e));
    cells.Set("category", category(y.category));
    // Names the criteria that gave a category, so a reader can tell a low threat from one not
    // judged: with only E missing this is "A C1".
    std::string judged;
    for (const auto& [criterion, level] :
         {std::pair<const char*, TThreatTools::TCategory>{"A", y.a}, {"C1", y.c1}, {"E", y.e}}) {
      if (level != TThreatTools::TCategory::kMissing) {
        judged += (judged.empty() ? "" : " ") + std::string(criterion);
      }
    }
    if (judged.empty()) judged = "none";
    cells.Set("criteria_judged", TCell::Text(judged));
    cells.Emit(sink);
  }
  // Written once a file, after its rows; it works the threat out again through Of.
  NoteFallBack(file, results, settings, input.notes);
}

}  // namespace ternwick
