/*
 * Writes the tables that come from a file's simulation results and settings, from yearly totals to
 * risk curves and the one-row records. The producers share one pattern: they take a TTableInput,
 * make a TRow over its columns, set cells by column name and emit the row to the sink, using the
 * same TRow again for the next. A value that is absent or cannot be worked out is meant to show as
 * a missing cell, not as a zero. Years go through TYearLabels, so that tables of one file label
 * the same step alike.
 */
#include "tables/TResultTables.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "analysis/TCentroidTools.h"
#include "analysis/TRiskTools.h"
#include "model/TError.h"
#include "model/TNumberTools.h"
#include "model/TPatchLine.h"
#include "tables/TRow.h"
#include "tables/TThreatTables.h"

namespace ternwick {

namespace {

// Setting line `line` (7 to 44) of a file in the program's layout, without the spaces
// around it; empty for other files.
std::string_view Setting(const TModelResults& results, size_t line) {
  return results.Setting(line);
}

// A text that is one whole number as a whole cell, else missing.
TCell WholeOrMissing(std::string_view text) {
  // "10" gives 10, while "2.5" and text that is no finite number give a missing cell. The limit
  // lies just under 2 to the power 53, up to which a double holds every whole number exactly, so
  // the cast loses nothing.
  const double value = TPatchLine::Number(text);
  return std::isfinite(value) && std::trunc(value) == value && std::abs(value) < 9e15
             ? TCell::Whole(static_cast<long>(value))
             : TCell::Missing();
}

}  // namespace

void TResultTables::TotalRows(const TTableInput& input, TRowSink& sink) {
  const std::string& file = input.file;
  const TModelResults& results = input.results;
  const TRangeSettings& settings = input.settings;
  const TYearLabels labels = TYearLabels::Of(file, results, settings);
  // The rows follow the length of the total series; where another column is shorter, its cells are
  // missing instead of read past the end.
  auto at = [](const std::vector<double>& values, size_t k) {
    return k < values.size() ? TCell::Number(values[k]) : TCell::Missing();
  };
  TRow cells(input.columns);
  // The prefix is what tells the two series apart in the column names: "mean" is the total's and
  // "occupied_mean" the occupancy's.
  const std::pair<const TModelResults::Series*, const char*> series[] = {
      {&results.total, ""}, {&results.occupancy, "occupied_"}};
  for (size_t k = 0; k < results.total.Size(); ++k) {
    // Labels are asked for by a year that counts one per step from the start year, while steps
    // count from 1. With a start year of 2000, k = 4 asks for the label of 2004 and is time step
    // 5.
    cells.Set("year", TCell::Whole(labels.Year(settings.startYear + static_cast<long>(k))));
    cells.Set("time_step", TCell::Whole(static_cast<long>(k) + 1));
    for (const auto& one : series) {
      const std::string prefix = one.second;
      cells.Set(prefix + "mean", at(one.first->mean, k));
      cells.Set(prefix + "sd", at(one.first->sd, k));
      cells.Set(prefix + "min", at(one.first->min, k));
      cells.Set(prefix + "max", at(one.first->max, k));
    }
    cells.Emit(sink);
  }
}

namespace {

// The about record's threat columns: the generation time used and the first years of
// each level, NA without time steps in years.
void SetThreatColumns(const std::string& file, const TModelResults& results,
                      const TRangeSettings& settings, const TYearLabels& labels, TRow& cells) {
  const TThreatTables::Threat threat = TThreatTables::Of(file, results, settings, false);
  // Three cases: with known years per step, the generation time that the threat used; without
  // them, a number the user gave, such as 8, is still shown; with "auto" and no years per step,
  // nothing was settled and the cell is missing.
  cells.Set(
      "generation_time_used",
      threat.stepYears > 0 || !settings.generationAuto
          ? TCell::Number(threat.stepYears > 0 ? threat.generationYears : settings.generationTime)
          : TCell::Missing());
  const std::pair<const char*, TThreatTools::TCategory> firsts[] = {
      {"first_vu_year", TThreatTools::TCategory::kVulnerable},
      {"first_en_year", TThreatTools::TCategory::kEndangered},
      {"first_cr_year", TThreatTools::TCategory::kCritical}};
  for (const auto& first : firsts) {
    // FirstYear returns whether the level is reached and puts the year in `year`. The condition
    // runs before either branch, so `year` is set by the time it is read, and the 0 is never shown
    // as a year.
    long year = 0;
    cells.Set(first.first,
              TThreatTables::FirstYear(threat, first.second, labels, settings.startYear, year)
                  ? TCell::Whole(year)
                  : TCell::Missing());
  }
}

}  // namespace

void TResultTables::AboutRow(const TTableInput& input, TRowSink& sink) {
  const std::string& file = input.file;
  const TPatches* patches = input.patches;
  const TModelResults& results = input.results;
  const TRangeSettings& settings = input.settings;
  const std::string simulatedAtIso = results.SimulatedAtIso();
  // Worked out once and used for both the median time and the quasi-extinction risk, so the two
  // cells rest on the same crossings.
  const std::vector<TRiskTools::Crossing> crossings =
      TRiskTools::Crossings(results, settings.startYear);
  const TYearLabels labels = TYearLabels::Of(file, results, settings);
  long median = 0;
  const bool hasMedian = TRiskTools::MedianTimeToQuasiExtinction(crossings, median);
  // Sorted as a copy: the quantiles are taken from ordered values, while `results` is read-only
  // here and its order ties each terminal value to its replication.
  std::vector<double> terminal = results.terminal;
  std::sort(terminal.begin(), terminal.end());
  auto quantile = [&terminal](double p) {
    return terminal.empty() ? TCell::Missing() : TCell::Maybe(TSummaryTools::Quantile(terminal, p));
  };
  // The endpoints that viability studies report beside ema.
  const double meanTerminal = results.MeanTerminalAbundance();
  const double initial = results.initialAbundance;
  // A year's growth: over the years from the first step to the last, when a step's years
  // are known, else over the steps.
  const std::vector<double>& totals = results.total.mean;
  const double stepYears = TYearLabels::StepYears(results, settings);
  // The mean growth factor: the ratio of last to first total, with the root taken over the time
  // between them. Totals of 100, 110 and 121 span two steps, so 1.21 to the power 1/2 gives 1.1;
  // with 2 years a step the power is 1/4 and the result about 1.049. Fewer than two totals or a
  // first total of 0 give NaN.
  const double growth =
      totals.size() >= 2 && totals.front() != 0
          ? std::pow(totals.back() / totals.front(), 1.0 / (static_cast<double>(totals.size() - 1) *
                                                            (stepYears > 0 ? stepYears : 1)))
          : std::nan("");
  // The pointer to member picks which column of the harvest series to read, so that one lambda
  // serves all four harvest cells. Only the first value is taken.
  auto harvest = [&results](const std::vector<double> TModelResults::Series::*column) {
    const std::vector<double>& values = results.harvest.*column;
    return values.empty() ? TCell::Missing() : TCell::Maybe(values.front());
  };
  TRow cells(input.columns);
  cells.Set("file", TCell::Text(file));
  cells.Set("version", TCell::TextOrMissing(results.version));
  // Line 2 of a file in the program's layout is its title, even when empty.
  cells.Set("title", results.layout ? TCell::Text(results.title) : TCell::Missing());
  cells.Set("simulated_at", TCell::TextOrMissing(results.simulatedAt));
  cells.Set("simulated_at_time", TCell::TextOrMissing(simulatedAtIso));
  // The text is tested before it is parsed, so that a field without a number shows as missing and
  // not as some number.
  cells.Set("replications", TNumberTools::StartsWithNumber(results.replications)
                                ? TCell::Whole(TNumberTools::ParseLong(results.replications))
                                : TCell::Missing());
  cells.Set("time_steps",
            results.timeSteps > 0 ? TCell::Whole(results.timeSteps) : TCell::Missing());
  // Counts the list as handed in; when it comes from TRangeTables::Load with cleaning on, the
  // dropped patches are not in it.
  cells.Set("patches", TCell::Whole(patches->GetNumPatches()));
  cells.Set("ema", TCell::Number(results.ExpectedMinimumAbundance()));
  cells.Set("sdma", TCell::Number(results.SdOfMinimumAbundance()));
  cells.Set("mean_max", TCell::Number(results.MeanMaximumAbundance()));
  cells.Set("mean_terminal", TCell::Number(results.MeanTerminalAbundance()));
  cells.Set("quasi_extinction_threshold", TCell::Maybe(results.quasiExtinctionThreshold));
  cells.Set("explosion_threshold", TCell::Maybe(results.explosionThreshold));
  cells.Set("crossing_step",
            results.crossingStep > 0 ? TCell::Whole(results.crossingStep) : TCell::Missing());
  cells.Set("quasi_extinction_risk", TCell::Maybe(TRiskTools::QuasiExtinctionRisk(crossings)));
  // The median comes as a year counted one per step and needs the same relabelling as the rows of
  // years. `median` holds a meaningful value only when `hasMedian` is true.
  cells.Set("median_time_to_quasi_extinction",
            hasMedian ? TCell::Whole(labels.Year(median)) : TCell::Missing());
  cells.Set("initial_abundance", TCell::Maybe(results.initialAbundance));
  cells.Set("terminal_q025", quantile(0.025));
  cells.Set("terminal_median", quantile(0.5));
  cells.Set("terminal_q975", quantile(0.975));
  cells.Set("replications_asked", WholeOrMissing(Setting(results, 7)));
  cells.Set("duration", WholeOrMissing(Setting(results, 8)));
  cells.Set("time_step_size", TCell::Maybe(TPatchLine::Number(Setting(results, 36))));
  cells.Set("time_step_unit", TCell::TextOrMissing(Setting(results, 37)));
  cells.Set("terminal_sd", TCell::Maybe(TSummaryTools::SampleSd(results.terminal)));
  // The standard error of the mean minimum: the standard deviation over the root of the number of
  // replications, so 10 over 25 replications gives 2.
  cells.Set("ema_se", TCell::Maybe(results.SdOfMinimumAbundance() /
                                   std::sqrt(static_cast<double>(results.minimum.size()))));
  // Relative change from the initial abundance to the mean terminal one: from 200 to 150 is -0.25.
  // An initial abundance of 0 has no relative change, and NaN stands in for it.
  cells.Set("metapopulation_change",
            TCell::Maybe(initial != 0 ? (meanTerminal - initial) / initial : std::nan("")));
  cells.Set("growth_rate", TCell::Maybe(growth));
  cells.Set("harvest_mean", harvest(&TModelResults::Series::mean));
  cells.Set("harvest_sd", harvest(&TModelResults::Series::sd));
  cells.Set("harvest_min", harvest(&TModelResults::Series::min));
  cells.Set("harvest_max", harvest(&TModelResults::Series::max));
  // Fills its columns in the same row, so it has to run before the row is emitted.
  SetThreatColumns(file, results, settings, labels, cells);
  cells.Emit(sink);
}

void TResultTables::AboutRecord(const TTableInput& input, TRowSink& sink) {
  // Checked before anything is written, so that a refused file leaves no row in the sink. Without
  // results there are no years to count, and a missing start year does no harm.
  if (!input.settings.startYearGiven && input.results.timeSteps > 0) {
    throw TArgumentError("The about record of " + input.file +
                         " needs a start year: the file holds results, whose years "
                         "(first_vu_year, ...) count from it");
  }
  AboutRow(input, sink);
  // Comes after the row, so that a failure in AboutRow leaves no note about a record that was not
  // written.
  TThreatTables::NoteFallBack(input.file, input.results, input.settings, input.notes);
}

void TResultTables::RiskRows(const TTableInput& input, TRowSink& sink) {
  const TModelResults& results = input.results;
  const TRangeSettings& settings = input.settings;
  // A file saved before it was run gives no rows, at thresholds given too.
  if (results.timeSteps == 0 && TCentroidTools::MakeYearList(input.patches).empty()) return;
  // Thresholds from the settings are already sorted and distinct through SetThresholds; an empty
  // list means none were given.
  const std::vector<double> thresholds =
      settings.thresholds.empty() ? TRiskTools::DefaultThresholds(results) : settings.thresholds;
  TRow cells(input.columns);
  for (const TRiskTools::RiskPoint& point : TRiskTools::RiskCurves(results, thresholds)) {
    cells.Set("threshold", TCell::Number(point.threshold));
    cells.Set("interval_extinction", TCell::Maybe(point.intervalExtinction));
    cells.Set("terminal_extinction", TCell::Maybe(point.terminalExtinction));
    cells.Set("interval_explosion", TCell::Maybe(point.intervalExplosion));
    cells.Emit(sink);
  }
}

void TResultTables::CrossingRows(const TTableInput& input, TRowSink& sink) {
  const std::string& file = input.file;
  const TModelResults& results = input.results;
  const TRangeSettings& settings = input.settings;
  TRow cells(input.columns);
  const TYearLabels labels = TYearLabels::Of(file, results, settings);
  // Crossings gets the same start year as the labels, so the years it returns can be looked up by
  // both Year and Step. With another start year the steps and labels would shift against each
  // other.
  for (const TRiskTools::Crossing& line : TRiskTools::Crossings(results, settings.startYear)) {
    cells.Set("year_from", TCell::Whole(labels.Year(line.yearFrom)));
    cells.Set("year_to", TCell::Whole(labels.Year(line.yearTo)));
    cells.Set("time_step_from", TCell::Whole(labels.Step(line.yearFrom)));
    cells.Set("time_step_to", TCell::Whole(labels.Step(line.yearTo)));
    cells.Set("quasi_extinction", TCell::Maybe(line.extinction));
    cells.Set("explosion", TCell::Maybe(line.explosion));
    cells.Set("quasi_extinction_cumulative", TCell::Maybe(line.extinctionCumulative));
    cells.Set("explosion_cumulative", TCell::Maybe(line.explosionCumulative));
    cells.Emit(sink);
  }
}

void TResultTables::ReplicationRows(const TTableInput& input, TRowSink& sink) {
  const TModelResults& results = input.results;
  TRow cells(input.columns);
  // Place k of the three vectors belongs to the same replication, and the size of `minimum` sets
  // the number of rows, so `maximum` and `terminal` must be at least as long. Replications count
  // from 1.
  for (size_t k = 0; k < results.minimum.size(); ++k) {
    cells.Set("replication", TCell::Whole(static_cast<long>(k) + 1));
    cells.Set("minimum", TCell::Number(results.minimum[k]));
    cells.Set("maximum", TCell::Number(results.maximum[k]));
    cells.Set("terminal", TCell::Number(results.terminal[k]));
    cells.Emit(sink);
  }
}

void TResultTables::StatusRow(const TTableInput& input, TRowSink& sink) {
  const TModelResults& results = input.results;
  TRow cells(input.columns);
  // One trace of a run is enough. A file that breaks off after its simulation time was read thus
  // has results but is not complete, because `fault` was filled by TRangeTables::Load; a file with
  // no trace of a run is neither.
  const bool any =
      !results.simulatedAt.empty() || !results.replications.empty() || results.timeSteps > 0;
  // Taken from ReplicationCount, not from the text field tested above; a count of 0 shows as
  // missing.
  const long replications = results.ReplicationCount();
  cells.Set("results", TCell::Logical(any));
  cells.Set("complete", TCell::Logical(any && results.fault.empty()));
  cells.Set("replications", replications > 0 ? TCell::Whole(replications) : TCell::Missing());
  cells.Set("time_steps",
            results.timeSteps > 0 ? TCell::Whole(results.timeSteps) : TCell::Missing());
  cells.Set("simulated_at", TCell::TextOrMissing(results.simulatedAt));
  cells.Set("fault", TCell::TextOrMissing(results.fault));
  cells.Emit(sink);
}

void TResultTables::SettingRows(const TTableInput& input, TRowSink& sink) {
  const TModelResults& results = input.results;
  TRow cells(input.columns);
  for (size_t k = 0; k < results.settingLines.size(); ++k) {
    cells.Set("line", TCell::Whole(static_cast<long>(k) + 7));
    // An empty setting line is still written, as an empty text, so that the line numbers run on
    // without gaps.
    cells.Set("text", TCell::Text(results.settingLines[k]));
    cells.Emit(sink);
  }
}

}  // namespace ternwick
