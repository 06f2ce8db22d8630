#include "tables/TRangeTables.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include "analysis/TExtentTools.h"
#include "analysis/TMovement.h"
#include "analysis/TRiskTools.h"
#include "analysis/TTurnover.h"
#include "geometry/TPointTools.h"
#include "model/TArgumentTools.h"
#include "model/TError.h"
#include "model/TNumberTools.h"
#include "model/TPatchFields.h"
#include "model/TPatchLine.h"
#include "model/TTextTools.h"
#include "tables/TDemographyTables.h"
#include "tables/TModelLoader.h"
#include "tables/TRow.h"
#include "tables/TRunSectionTables.h"
#include "tables/TThreatTables.h"
#include "tables/TYearLabels.h"

namespace ternwick {

namespace {

using Series = std::unique_ptr<TCentroids>;

Series Smooth(Series series, const TRangeSettings& settings) {
  switch (settings.smoothing) {
    case TSmoothing::kMedian:
      return Series(TCentroidTools::MedianSmoothing(series.get(), settings.window));
    case TSmoothing::kMean:
      return Series(TCentroidTools::MovingAverage(series.get(), settings.window));
    case TSmoothing::kExponential:
      return Series(TCentroidTools::ExponentialSmoothing(series.get(), settings.alpha));
    default:
      return series;
  }
}

// Setting line `line` (7 to 44) of a file in the program's layout, without the spaces
// around it; empty for other files.
std::string_view Setting(const TModelResults& results, size_t line) {
  return results.Setting(line);
}

// A text that is one whole number as a whole cell, else missing.
TCell WholeOrMissing(std::string_view text) {
  const double value = TPatchLine::Number(text);
  return std::isfinite(value) && std::trunc(value) == value && std::abs(value) < 9e15
             ? TCell::Whole(static_cast<long>(value))
             : TCell::Missing();
}

TCell IndexCell(const TPatch* patch) {
  return patch->GetIndex() > 0 ? TCell::Whole(patch->GetIndex()) : TCell::Missing();
}

}  // namespace

std::vector<const TPatch*> TRangeTables::InOrder(const TPatches* patches, TPatchOrder order) {
  return order == TPatchOrder::kIndex ? patches->GetPatchListByIndex() : patches->GetPatchList();
}

std::vector<TTableColumn> TRangeTables::ColumnsOf(TRangeTable table,
                                                  const TRangeSettings& settings) {
  std::vector<TTableColumn> columns;
  for (const TTableColumn& column : TTableCatalog::Of(table).columns) {
    if (column.repeat == TColumnRepeat::kOnce) {
      columns.push_back(column);
      continue;
    }
    if (column.repeat == TColumnRepeat::kPerQuantileAlong && !settings.hasAlong) continue;
    for (const double q : settings.quantiles) {
      TTableColumn one = column;
      one.name.replace(one.name.find("NN"), 2, TRangeSettings::QuantileDigits(q));
      one.repeat = TColumnRepeat::kOnce;
      columns.push_back(std::move(one));
    }
  }
  return columns;
}

bool TRangeTables::NeedsResults(TRangeTable table) {
  switch (table) {
    case TRangeTable::kPatchList:
    case TRangeTable::kSettings:
    case TRangeTable::kMatrices:
    case TRangeTable::kStages:
    case TRangeTable::kPatchStages:
    case TRangeTable::kMatrixSummary:
    case TRangeTable::kStableStages:
    case TRangeTable::kElasticities:
    case TRangeTable::kStatus:
      return false;
    default:
      return true;
  }
}

bool TRangeTables::StartYearOptional(TRangeTable table) {
  if (table == TRangeTable::kAbout) return true;
  for (const TTableColumn& column : TTableCatalog::Of(table).columns) {
    if (column.unit == TColumnUnit::kYear) return false;
  }
  return true;
}

std::unique_ptr<TPatches> TRangeTables::Load(const std::string& file, TRangeTable table,
                                             const TRangeSettings& settings, std::ostream& notes,
                                             TModelResults* results,
                                             const std::atomic<bool>* cancel, size_t threads,
                                             TMPParser::TBlockColumns* columns, bool withResults) {
  TArgumentTools::RequireNotNull(results, "TRangeTables::Load", "results");
  // Only the patch tables and the pictures show each patch's sd, minimum and maximum.
  results->withPatchStatistics = withResults || table == TRangeTable::kPatches ||
                                 table == TRangeTable::kLong || table == TRangeTable::kLongInputs;
  const TMPParser::TFileKinds kinds = settings.regularFilesOnly
                                          ? TMPParser::TFileKinds::kRegularFile
                                          : TMPParser::TFileKinds::kAnyFile;
  if (table == TRangeTable::kStatus) {
    // The status of a file is a row whatever its results: a fault of the file is kept
    // with what was read before it, and the notes are the row's own.
    std::ostringstream quiet;
    try {
      return TModelLoader::Load(file, settings.startYear, quiet, results, cancel, 1, nullptr,
                                kinds);
    } catch (const TFormatError& fault) {
      results->fault = fault.what();
      return std::make_unique<TPatches>();
    }
  }
  // A table that does not need results never notes their absence; its other notes pass.
  std::ostringstream own;
  const bool results_needed = NeedsResults(table) || withResults;
  std::unique_ptr<TPatches> patches;
  try {
    patches = TModelLoader::Load(file, settings.startYear, results_needed ? notes : own, results,
                                 cancel, threads, columns, kinds);
  } catch (const TCancelledError&) {
    throw;
  } catch (const TFileError&) {
    throw;
  } catch (const std::runtime_error& failure) {
    // A table of inputs reads the inputs of a run whose results are damaged (a run cut
    // short), and says so; every table of results still refuses them.
    if (results_needed || columns != nullptr) throw;
    patches.reset(TMPParser::LoadInputs(file, settings.startYear, results, kinds));
    if (!patches) throw;
    notes << "Note: the results of " << file << " are damaged, so its inputs were read "
          << "without them (" << failure.what() << ")\n";
  }
  if (!results_needed) {
    std::istringstream lines(own.str());
    for (std::string line; std::getline(lines, line);) {
      if (line.find(" holds no simulation results ") == std::string::npos) notes << line << '\n';
    }
  }
  // A table of years whose time step is not a whole number of years labels a year a step.
  if (results->timeSteps > 0 && (!StartYearOptional(table) || table == TRangeTable::kAbout)) {
    const TYearLabels labels = TYearLabels::Of(file, *results, settings);
    if (!labels.Fault().empty()) {
      notes << "Note: " << labels.Fault() << ", so its years count time steps from the start "
            << "year\n";
    }
  }
  if (settings.scaled) {
    for (TPatch* patch : patches->GetPatchList()) {
      patch->MoveTo(patch->GetX() * settings.cellSize, patch->GetY() * settings.cellSize);
    }
  }
  if (settings.clean && columns == nullptr) {
    const long before = patches->GetNumPatches();
    patches.reset(TCentroidTools::CleanPatches(patches.get(), settings.cleanRun));
    if (before > 0 && patches->GetNumPatches() == 0) NoteNothingLeft(notes, settings, file);
  }
  return patches;
}

void TRangeTables::NoteNothingLeft(std::ostream& notes, const TRangeSettings& settings,
                                   const std::string& file) {
  notes << "Note: --clean " << settings.cleanRun << " leaves no patch of " << file
        << ", so its table is empty\n";
}

namespace {

// The weighted quantiles of the occupied patches' coordinates, year by year, smoothed as
// the centroids are.
void MeasureQuantiles(const TYearGrid& grid, const TRangeSettings& settings, TRangeMetrics& m) {
  TExtentTools::QuantileSeries series =
      TExtentTools::Quantiles(grid, settings.quantiles, settings.occupiedAbove,
                              settings.hasAlong ? &settings.along : nullptr, settings.yUp);
  for (Series& quantile : series.xy) m.quantiles.push_back(Smooth(std::move(quantile), settings));
  for (Series& quantile : series.alongBearing) {
    m.alongQuantiles.push_back(Smooth(std::move(quantile), settings));
  }
}

// Writes the metrics table's rows, a year at a time: each measure into its columns,
// found by name once.
class MetricsWriter {
 public:
  MetricsWriter(const TYearGrid& grid, const TRangeMetrics& m, const TRangeSettings& settings,
                const TYearLabels& labels)
      : grid_(grid),
        m_(m),
        settings_(settings),
        labels_(labels),
        areas_(TCentroidTools::GetMCPAreas(grid, settings.occupiedAbove)),
        columns_(TRangeTables::ColumnsOf(TRangeTable::kMetrics, settings)),
        cells_(columns_),
        weighted_(settings.yUp),
        low_(settings.yUp),
        high_(settings.yUp) {
    for (const double q : settings.quantiles) {
      const std::string digits = TRangeSettings::QuantileDigits(q);
      quantileX_.push_back(cells_.Handle("x_q" + digits));
      quantileY_.push_back(cells_.Handle("y_q" + digits));
      if (settings.hasAlong) quantileAlong_.push_back(cells_.Handle("along_q" + digits));
    }
  }

  // The row of the grid's year `k`; years come in order.
  void Year(size_t k, TRowSink& sink) {
    const long year = grid_.Years()[k];
    const double* row = grid_.Row(k);
    TTurnover::Occupancy(row, grid_.NumPatches(), settings_.occupiedAbove, now_);
    long occupied = 0;
    for (const char taken : now_) occupied += taken;
    // Movement is per calendar year: a step of s years moves s years' worth.
    const long calendar = labels_.Year(year);
    cells_.Set(year_, TCell::Whole(calendar));
    cells_.Set(timeStep_, TCell::Whole(labels_.Step(year)));
    cells_.Set(total_, TCell::Number(TCentroidTools::SumPopulations(grid_, k)));
    cells_.Set(occupied_, TCell::Whole(occupied));
    Point(m_.mean.get(), year, mean_);
    Point(m_.weighted.get(), year, weightedXy_);
    Point(m_.low.get(), year, lowXy_);
    Point(m_.high.get(), year, highXy_);
    cells_.Set(mcp_, TCell::Number(areas_[k]));
    Point(m_.shift.get(), year, shift_);
    Step(weighted_.Next(calendar, m_.weighted->FindCoords(year)), weightedMove_);
    Step(low_.Next(calendar, m_.low->FindCoords(year)), lowMove_);
    Step(high_.Next(calendar, m_.high->FindCoords(year)), highMove_);
    cells_.Set(filling_, m_.patchesWithCapacity > 0
                             ? TCell::Number(static_cast<double>(occupied) /
                                             static_cast<double>(m_.patchesWithCapacity))
                             : TCell::Missing());
    Areas(k);
    for (size_t i = 0; i < m_.quantiles.size(); ++i) {
      Point(m_.quantiles[i].get(), year, {quantileX_[i], quantileY_[i]});
    }
    for (size_t i = 0; i < m_.alongQuantiles.size(); ++i) {
      const TPoint* at = m_.alongQuantiles[i]->FindCoords(year);
      cells_.Set(quantileAlong_[i], at ? TCell::Maybe(at->X()) : TCell::Missing());
    }
    // Turnover: against the year before and the first year.
    TTurnover::Shares(row, grid_.NumPatches(), shares_);
    const TTurnover::Year moved = turnover_.Next(now_, shares_);
    cells_.Set(change_[0], moved.first ? TCell::Missing() : TCell::Whole(moved.colonised));
    cells_.Set(change_[1], moved.first ? TCell::Missing() : TCell::Whole(moved.lost));
    cells_.Set(change_[2], TCell::Maybe(moved.jaccardFirst));
    cells_.Set(change_[3], TCell::Maybe(moved.schoenerFirst));
    before_ = now_;
    cells_.Emit(sink);
  }

 private:
  using Handles = std::vector<size_t>;

  Handles Find(std::initializer_list<const char*> names) const {
    Handles found;
    for (const char* name : names) found.push_back(cells_.Handle(name));
    return found;
  }

  // A point of a series in `year`: its x and y.
  void Point(const TCentroids* series, long year, const Handles& at) {
    const TPoint* point = series->FindCoords(year);
    cells_.Set(at[0], point ? TCell::Maybe(point->X()) : TCell::Missing());
    cells_.Set(at[1], point ? TCell::Maybe(point->Y()) : TCell::Missing());
  }

  // A step of a centroid's movement: distance, speed, bearing and, with a fourth
  // column, displacement.
  void Step(const TMovement::Step& moved, const Handles& at) {
    cells_.Set(at[0], TCell::Maybe(moved.distance));
    cells_.Set(at[1], TCell::Maybe(moved.speed));
    cells_.Set(at[2], TCell::Maybe(moved.bearing));
    if (at.size() > 3) cells_.Set(at[3], TCell::Maybe(moved.displacement));
  }

  // The area of occupancy and the extent of occurrence, which is never below it. The
  // same patches occupied as the year before hold the same cells.
  void Areas(size_t k) {
    const double cell = settings_.AooCell();
    if (!(cell > 0)) {
      for (size_t i = 0; i < 3; ++i) cells_.Set(aoo_[i], TCell::Missing());
      cells_.Set(aoo_[3], TCell::Maybe(areas_[k]));
      return;
    }
    if (k == 0 || now_ != before_) {
      occupiedPoints_.clear();
      for (size_t p = 0; p < grid_.NumPatches(); ++p) {
        if (now_[p]) occupiedPoints_.push_back(grid_.Points()[p]);
      }
      held_ = TExtentTools::CellsHolding(occupiedPoints_, cell);
      fewest_ = TExtentTools::FewestCellsHolding(occupiedPoints_, cell);
    }
    const double aoo = static_cast<double>(held_) * (cell * cell);
    cells_.Set(aoo_[0], TCell::Whole(held_));
    cells_.Set(aoo_[1], TCell::Number(aoo));
    cells_.Set(aoo_[2], TCell::Number(static_cast<double>(fewest_) * (cell * cell)));
    cells_.Set(aoo_[3], TCell::Maybe(std::isnan(areas_[k]) ? aoo : std::max(areas_[k], aoo)));
  }

  const TYearGrid& grid_;
  const TRangeMetrics& m_;
  const TRangeSettings& settings_;
  const TYearLabels& labels_;
  const std::vector<double> areas_;  // the minimum convex polygons' areas, a year each
  const std::vector<TTableColumn> columns_;
  TRow cells_;
  const size_t year_ = cells_.Handle("year"), timeStep_ = cells_.Handle("time_step"),
               total_ = cells_.Handle("total"), occupied_ = cells_.Handle("occupied"),
               mcp_ = cells_.Handle("mcp_area"), filling_ = cells_.Handle("range_filling");
  const Handles mean_ = Find({"mean_x", "mean_y"}),
                weightedXy_ = Find({"weighted_x", "weighted_y"}), lowXy_ = Find({"low_x", "low_y"}),
                highXy_ = Find({"high_x", "high_y"}), shift_ = Find({"shift_x", "shift_y"});
  const Handles weightedMove_ = Find({"weighted_distance", "weighted_speed", "weighted_bearing",
                                      "weighted_displacement"}),
                lowMove_ = Find({"low_distance", "low_speed", "low_bearing"}),
                highMove_ = Find({"high_distance", "high_speed", "high_bearing"});
  const Handles aoo_ = Find({"aoo_cells", "aoo", "aoo_min", "eoo"});
  const Handles change_ = Find({"colonised", "lost", "jaccard_first", "schoener_first"});
  Handles quantileX_, quantileY_, quantileAlong_;
  TMovement weighted_, low_, high_;
  TTurnover turnover_;
  std::vector<char> now_, before_;
  std::vector<double> shares_;
  std::vector<TPoint> occupiedPoints_;
  long held_ = 0, fewest_ = 0;  // the area of occupancy's cells, as counted last
};

}  // namespace

TRangeMetrics TRangeTables::Measure(const TPatches* patches, const TRangeSettings& settings,
                                    const std::string& file, std::ostream& notes,
                                    const TModelResults* results) {
  TRangeMetrics m;
  if (results != nullptr) {
    long unknown = 0;
    for (const std::string& line : results->patchLines) {
      const double capacity =
          TPatchLine::Number(TPatchLine::Field(line, TPatchFields::Position("carrying_capacity")));
      m.patchesWithCapacity += capacity > 0;
      unknown += std::isnan(capacity);
    }
    // A patch whose K is not known could be in the denominator or not: no range filling,
    // rather than a share of the wrong patches. A file that gives no K at all (not in the
    // program's layout) has none, without a note.
    if (unknown > 0 && unknown < static_cast<long>(results->patchLines.size())) {
      notes << "Note: " << unknown << " of the " << results->patchLines.size() << " patches of "
            << file << " have a carrying capacity that is not a number, so range_filling is NA\n";
      m.patchesWithCapacity = 0;
    }
  }
  m.grid = std::make_unique<TYearGrid>(patches);
  const TYearGrid& grid = *m.grid;
  m.mean = Smooth(Series(TCentroidTools::MeansAbove(grid, settings.occupiedAbove)), settings);
  m.weighted = Smooth(Series(TCentroidTools::WeightedMeans(grid)), settings);
  m.low = Smooth(Series(TCentroidTools::GetSubpopulationWeightedMeans(grid, settings.proportion,
                                                                      settings.axis, true)),
                 settings);
  m.high = Smooth(Series(TCentroidTools::GetSubpopulationWeightedMeans(grid, settings.proportion,
                                                                       settings.axis, false)),
                  settings);
  m.shift = Series(TCentroidTools::GetYearlyRangeCoordShifts(m.weighted.get()));
  MeasureQuantiles(grid, settings, m);
  const long years = static_cast<long>(grid.Years().size());
  if ((settings.smoothing == TSmoothing::kMedian || settings.smoothing == TSmoothing::kMean) &&
      years > 0 && settings.window > years) {
    notes << "Note: the smoothing window " << settings.window << " is longer than the " << years
          << " years of " << file << ", so every centroid is NA\n";
  }
  return m;
}

void TRangeTables::MetricRows(const TPatches* patches, const TRangeMetrics& m,
                              const TRangeSettings& settings, const TYearLabels& labels,
                              TRowSink& sink, std::array<double, 3>* meanSpeeds) {
  std::unique_ptr<TYearGrid> own;
  if (!m.grid) own = std::make_unique<TYearGrid>(patches);
  const TYearGrid& grid = m.grid ? *m.grid : *own;
  if (meanSpeeds != nullptr) {
    const TCentroids* const centroids[3] = {m.weighted.get(), m.low.get(), m.high.get()};
    for (size_t i = 0; i < 3; ++i) {
      TMovement path(settings.yUp);
      for (const long year : centroids[i]->GetYearList()) {
        path.Next(labels.Year(year), centroids[i]->FindCoords(year));
      }
      (*meanSpeeds)[i] = path.MeanSpeed();
    }
  }
  MetricsWriter writer(grid, m, settings, labels);
  sink.Expect(grid.Years().size());
  for (size_t k = 0; k < grid.Years().size(); ++k) writer.Year(k, sink);
}

void TRangeTables::PatchRows(const TPatches* patches, TPatchOrder order, const TYearLabels& labels,
                             TRowSink& sink) {
  const std::vector<const TPatch*> list = InOrder(patches, order);
  size_t rows = 0;
  for (const TPatch* patch : list) rows += static_cast<size_t>(patch->GetNumYears());
  sink.Expect(rows);
  TRow cells(TTableCatalog::Of(TRangeTable::kPatches).columns);
  const size_t at[] = {cells.Handle("year"),     cells.Handle("patch"), cells.Handle("index"),
                       cells.Handle("x"),        cells.Handle("y"),     cells.Handle("population"),
                       cells.Handle("sd"),       cells.Handle("min"),   cells.Handle("max"),
                       cells.Handle("time_step")};
  for (const long year : TCentroidTools::MakeYearList(patches)) {
    for (const TPatch* patch : list) {
      const double* population = patch->FindYear(year);
      if (population == nullptr) continue;
      const TYearStatistics statistics = patch->GetStatistics(year);
      cells.Set(at[0], TCell::Whole(labels.Year(year)));
      cells.Set(at[9], TCell::Whole(labels.Step(year)));
      cells.Set(at[1], TCell::Text(patch->GetName()));
      cells.Set(at[2], IndexCell(patch));
      cells.Set(at[3], TCell::Number(patch->GetX()));
      cells.Set(at[4], TCell::Number(patch->GetY()));
      cells.Set(at[5], TCell::Number(*population));
      cells.Set(at[6], TCell::Number(statistics.sd));
      cells.Set(at[7], TCell::Number(statistics.min));
      cells.Set(at[8], TCell::Number(statistics.max));
      cells.Emit(sink);
    }
  }
}

void TRangeTables::LongRows(const TPatches* patches, const TModelResults& results,
                            TPatchOrder order, const TYearLabels& labels, bool inputs,
                            TRowSink& sink) {
  TRow cells(TTableCatalog::Of(inputs ? TRangeTable::kLongInputs : TRangeTable::kLong).columns);
  for (const TPatch* patch : InOrder(patches, order)) {
    const size_t line = static_cast<size_t>(patch->GetIndex() - 1);
    const std::string_view text =
        line < results.patchLines.size() ? results.patchLines[line] : std::string_view();
    for (const long year : patch->GetYearList()) {
      const TYearStatistics statistics = patch->GetStatistics(year);
      cells.Set("patch", TCell::Text(patch->GetName()));
      cells.Set("index", IndexCell(patch));
      cells.Set("x", TCell::Number(patch->GetX()));
      cells.Set("y", TCell::Number(patch->GetY()));
      cells.Set("year", TCell::Whole(labels.Year(year)));
      cells.Set("time_step", TCell::Whole(labels.Step(year)));
      cells.Set("population", TCell::Number(patch->GetYear(year)));
      cells.Set("sd", TCell::Number(statistics.sd));
      cells.Set("min", TCell::Number(statistics.min));
      cells.Set("max", TCell::Number(statistics.max));
      if (inputs) {
        cells.Set("carrying_capacity", TCell::Number(TPatchLine::Number(TPatchLine::Field(
                                           text, TPatchFields::Position("carrying_capacity")))));
        cells.Set("initial_abundance", TCell::Number(TPatchLine::Number(TPatchLine::Field(
                                           text, TPatchFields::Position("initial_abundance")))));
      }
      cells.Emit(sink);
    }
  }
}

void TRangeTables::TotalRows(const std::string& file, const TModelResults& results,
                             const TRangeSettings& settings, TRowSink& sink) {
  const TYearLabels labels = TYearLabels::Of(file, results, settings);
  auto at = [](const std::vector<double>& values, size_t k) {
    return k < values.size() ? TCell::Number(values[k]) : TCell::Missing();
  };
  TRow cells(TTableCatalog::Of(TRangeTable::kTotals).columns);
  const std::pair<const TModelResults::Series*, const char*> series[] = {
      {&results.total, ""}, {&results.occupancy, "occupied_"}};
  for (size_t k = 0; k < results.total.Size(); ++k) {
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
    long year = 0;
    cells.Set(first.first,
              TThreatTables::FirstYear(threat, first.second, labels, settings.startYear, year)
                  ? TCell::Whole(year)
                  : TCell::Missing());
  }
}

}  // namespace

void TRangeTables::AboutRow(const std::string& file, const TPatches* patches,
                            const TModelResults& results, const TRangeSettings& settings,
                            TRowSink& sink) {
  const std::string simulatedAtIso = results.SimulatedAtIso();
  const std::vector<TRiskTools::Crossing> crossings =
      TRiskTools::Crossings(results, settings.startYear);
  const TYearLabels labels = TYearLabels::Of(file, results, settings);
  long median = 0;
  const bool hasMedian = TRiskTools::MedianTimeToQuasiExtinction(crossings, median);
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
  const double growth =
      totals.size() >= 2 && totals.front() != 0
          ? std::pow(totals.back() / totals.front(), 1.0 / (static_cast<double>(totals.size() - 1) *
                                                            (stepYears > 0 ? stepYears : 1)))
          : std::nan("");
  auto harvest = [&results](const std::vector<double> TModelResults::Series::*column) {
    const std::vector<double>& values = results.harvest.*column;
    return values.empty() ? TCell::Missing() : TCell::Maybe(values.front());
  };
  TRow cells(TTableCatalog::Of(TRangeTable::kAbout).columns);
  cells.Set("file", TCell::Text(file));
  cells.Set("version", TCell::TextOrMissing(results.version));
  // Line 2 of a file in the program's layout is its title, even when empty.
  cells.Set("title", results.layout ? TCell::Text(results.title) : TCell::Missing());
  cells.Set("simulated_at", TCell::TextOrMissing(results.simulatedAt));
  cells.Set("simulated_at_time", TCell::TextOrMissing(simulatedAtIso));
  cells.Set("replications", TNumberTools::StartsWithNumber(results.replications)
                                ? TCell::Whole(TNumberTools::ParseLong(results.replications))
                                : TCell::Missing());
  cells.Set("time_steps",
            results.timeSteps > 0 ? TCell::Whole(results.timeSteps) : TCell::Missing());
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
  cells.Set("ema_se", TCell::Maybe(results.SdOfMinimumAbundance() /
                                   std::sqrt(static_cast<double>(results.minimum.size()))));
  cells.Set("metapopulation_change",
            TCell::Maybe(initial != 0 ? (meanTerminal - initial) / initial : std::nan("")));
  cells.Set("growth_rate", TCell::Maybe(growth));
  cells.Set("harvest_mean", harvest(&TModelResults::Series::mean));
  cells.Set("harvest_sd", harvest(&TModelResults::Series::sd));
  cells.Set("harvest_min", harvest(&TModelResults::Series::min));
  cells.Set("harvest_max", harvest(&TModelResults::Series::max));
  SetThreatColumns(file, results, settings, labels, cells);
  cells.Emit(sink);
}

void TRangeTables::RiskRows(const TModelResults& results, const TRangeSettings& settings,
                            TRowSink& sink) {
  const std::vector<double> thresholds =
      settings.thresholds.empty() ? TRiskTools::DefaultThresholds(results) : settings.thresholds;
  TRow cells(TTableCatalog::Of(TRangeTable::kRisk).columns);
  for (const TRiskTools::RiskPoint& point : TRiskTools::RiskCurves(results, thresholds)) {
    cells.Set("threshold", TCell::Number(point.threshold));
    cells.Set("interval_extinction", TCell::Maybe(point.intervalExtinction));
    cells.Set("terminal_extinction", TCell::Maybe(point.terminalExtinction));
    cells.Set("interval_explosion", TCell::Maybe(point.intervalExplosion));
    cells.Emit(sink);
  }
}

void TRangeTables::CrossingRows(const std::string& file, const TModelResults& results,
                                const TRangeSettings& settings, TRowSink& sink) {
  TRow cells(TTableCatalog::Of(TRangeTable::kQuasiExtinction).columns);
  const TYearLabels labels = TYearLabels::Of(file, results, settings);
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

void TRangeTables::PatchSummaryRows(const TPatches* patches, const TModelResults& results,
                                    const TYearLabels& labels, TRowSink& sink) {
  TRow cells(TTableCatalog::Of(TRangeTable::kPatchSummary).columns);
  // A series' four numbers of the patch of `index` into the columns `prefix`_mean ...
  auto put = [&cells](const TModelResults::Series& series, long index, const std::string& prefix) {
    const size_t at = static_cast<size_t>(index - 1);
    const bool given = index > 0 && at < series.Size();
    const std::pair<const char*, const std::vector<double>*> columns[] = {
        {"mean", &series.mean}, {"sd", &series.sd}, {"min", &series.min}, {"max", &series.max}};
    for (const auto& column : columns) {
      cells.Set(prefix + column.first,
                given ? TCell::Maybe((*column.second)[at]) : TCell::Missing());
    }
  };
  for (const TPatch* patch : InOrder(patches, TPatchOrder::kIndex)) {
    cells.Set("patch", TCell::Text(patch->GetName()));
    cells.Set("index", IndexCell(patch));
    cells.Set("x", TCell::Number(patch->GetX()));
    cells.Set("y", TCell::Number(patch->GetY()));
    put(results.localOccupancy, patch->GetIndex(), "local_occupancy_");
    put(results.localExtinctionDuration, patch->GetIndex(), "local_extinction_duration_");
    const std::vector<long> years = patch->GetYearList();
    const double* populations = patch->GetPopulations();
    TCell first = TCell::Missing();
    TCell last = TCell::Missing();
    for (size_t k = 0; k < years.size(); ++k) {
      if (!TPatch::IsOccupying(populations[k])) continue;
      if (first.kind == TCell::kMissing) first = TCell::Whole(labels.Year(years[k]));
      last = TCell::Whole(labels.Year(years[k]));
    }
    cells.Set("first_occupied_year", first);
    cells.Set("last_occupied_year", last);
    cells.Emit(sink);
  }
}

void TRangeTables::PatchListRows(const TPatches* patches, const TModelResults& results,
                                 TPatchOrder order, TRowSink& sink) {
  const std::vector<TTableColumn>& columns = TTableCatalog::Of(TRangeTable::kPatchList).columns;
  TRow cells(columns);
  const size_t patch = cells.Handle("patch"), index = cells.Handle("index"), x = cells.Handle("x"),
               y = cells.Handle("y"), extra = cells.Handle("extra");
  // Fields 4 to 27 of a line fill the columns named as TPatchLine names them, a series
  // field its `_file` column too; the 28th (the rest of the line) fills `extra`.
  std::vector<size_t> field(TPatchLine::kFields - 1, 0), file(TPatchLine::kFields - 1, 0);
  for (size_t k = 3; k + 1 < TPatchLine::kFields; ++k) {
    field[k] = cells.Handle(TPatchLine::FieldName(k));
    if (TPatchLine::IsSeriesField(k)) {
      file[k] = cells.Handle(std::string(TPatchLine::FieldName(k)) + "_file");
    }
  }
  for (const TPatch* listed : InOrder(patches, order)) {
    cells.Set(patch, TCell::Text(listed->GetName()));
    cells.Set(index, IndexCell(listed));
    cells.Set(x, TCell::Number(listed->GetX()));
    cells.Set(y, TCell::Number(listed->GetY()));
    const size_t at = static_cast<size_t>(listed->GetIndex() - 1);
    const std::vector<std::string_view> fields =
        listed->GetIndex() > 0 && at < results.patchLines.size()
            ? TPatchLine::Fields(results.patchLines[at])
            : std::vector<std::string_view>();
    auto of = [&fields](size_t k) { return k < fields.size() ? fields[k] : std::string_view(); };
    for (size_t k = 3; k + 1 < TPatchLine::kFields; ++k) {
      const TCell::Kind kind = columns[field[k]].kind;
      const int logical = TPatchLine::Logical(of(k));
      cells.Set(field[k], kind == TCell::kText ? TCell::TextOrMissing(of(k))
                          : kind == TCell::kLogical
                              ? (logical < 0 ? TCell::Missing() : TCell::Logical(logical == 1))
                              : TCell::Maybe(TPatchLine::Number(of(k))));
      if (TPatchLine::IsSeriesField(k)) {
        cells.Set(file[k], TCell::TextOrMissing(TPatchLine::SeriesFile(of(k))));
      }
    }
    cells.Set(extra, TCell::TextOrMissing(of(TPatchLine::kFields - 1)));
    cells.Emit(sink);
  }
}

std::vector<TTableColumn> TRangeTables::AcrossFilesColumns(const TTableDeclaration& source) {
  std::vector<TTableColumn> columns(source.columns.begin(),
                                    source.columns.begin() + static_cast<long>(source.keys));
  const std::vector<TTableColumn>& summary = TTableCatalog::Of(TRangeTable::kAcrossFiles).columns;
  columns.insert(columns.end(), summary.begin(), summary.end());
  return columns;
}

void TRangeTables::KeepAcrossFiles(const TTableDeclaration& source, const std::vector<TCell>& cells,
                                   TAcrossFiles& across) {
  TAcrossFiles::Key key;
  std::vector<double> numbers;
  for (size_t i = 0; i < cells.size() && i < source.columns.size(); ++i) {
    const TCell& cell = cells[i];
    const double number = cell.kind == TCell::kWhole    ? static_cast<double>(cell.whole)
                          : cell.kind == TCell::kNumber ? cell.number
                                                        : std::nan("");
    const TCell::Kind kind = source.columns[i].kind;
    if (i < source.keys) {
      key.push_back({cell.kind == TCell::kMissing, number, std::string(cell.text)});
    } else if (kind == TCell::kWhole || kind == TCell::kNumber) {
      numbers.push_back(number);
    }
  }
  across.Add(key, numbers);
}

void TRangeTables::AcrossFilesRows(const TTableDeclaration& source, const TAcrossFiles& across,
                                   TRowSink& sink) {
  std::vector<std::string> metrics;
  for (size_t i = source.keys; i < source.columns.size(); ++i) {
    const TCell::Kind kind = source.columns[i].kind;
    if (kind == TCell::kWhole || kind == TCell::kNumber) metrics.push_back(source.columns[i].name);
  }
  const std::vector<TTableColumn> columns = AcrossFilesColumns(source);
  TRow cells(columns);
  across.ForEach([&](const TAcrossFiles::Key& key, size_t c, const TAcrossFiles::Summary& s) {
    if (c >= metrics.size()) return;
    // The key's cells lead, in the key columns of the source table.
    for (size_t k = 0; k < key.size() && k < source.keys; ++k) {
      const TCell::Kind kind = source.columns[k].kind;
      cells.Set(k, key[k].missing          ? TCell::Missing()
                   : kind == TCell::kText  ? TCell::Text(key[k].text)
                   : kind == TCell::kWhole ? TCell::Whole(static_cast<long>(key[k].number))
                                           : TCell::Number(key[k].number));
    }
    const bool any = s.n > 0;
    cells.Set("metric", TCell::Text(metrics[c]));
    cells.Set("n", TCell::Whole(static_cast<long>(s.n)));
    cells.Set("mean", TCell::Maybe(s.mean));
    cells.Set("sd", TCell::Maybe(s.sd));
    cells.Set("min", any ? TCell::Number(s.min) : TCell::Missing());
    cells.Set("q025", any ? TCell::Number(s.q025) : TCell::Missing());
    cells.Set("median", any ? TCell::Number(s.median) : TCell::Missing());
    cells.Set("q975", any ? TCell::Number(s.q975) : TCell::Missing());
    cells.Set("max", any ? TCell::Number(s.max) : TCell::Missing());
    cells.Emit(sink);
  });
}

void TRangeTables::ReplicationRows(const TModelResults& results, TRowSink& sink) {
  TRow cells(TTableCatalog::Of(TRangeTable::kReplications).columns);
  for (size_t k = 0; k < results.minimum.size(); ++k) {
    cells.Set("replication", TCell::Whole(static_cast<long>(k) + 1));
    cells.Set("minimum", TCell::Number(results.minimum[k]));
    cells.Set("maximum", TCell::Number(results.maximum[k]));
    cells.Set("terminal", TCell::Number(results.terminal[k]));
    cells.Emit(sink);
  }
}

void TRangeTables::StatusRow(const TModelResults& results, TRowSink& sink) {
  TRow cells(TTableCatalog::Of(TRangeTable::kStatus).columns);
  const bool any =
      !results.simulatedAt.empty() || !results.replications.empty() || results.timeSteps > 0;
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

void TRangeTables::SettingRows(const TModelResults& results, TRowSink& sink) {
  TRow cells(TTableCatalog::Of(TRangeTable::kSettings).columns);
  for (size_t k = 0; k < results.settingLines.size(); ++k) {
    cells.Set("line", TCell::Whole(static_cast<long>(k) + 7));
    cells.Set("text", TCell::Text(results.settingLines[k]));
    cells.Emit(sink);
  }
}

void TRangeTables::Produce(const std::string& file, TRangeTable table,
                           const TRangeSettings& settings, TRowSink& sink, std::ostream& notes,
                           const std::atomic<bool>* cancel) {
  if (table == TRangeTable::kAcrossFiles) {
    throw TArgumentError(
        "The across-files table summarises many files' tables; it has no rows of one file");
  }
  TModelResults results;
  const std::unique_ptr<TPatches> patches = Load(file, table, settings, notes, &results, cancel);
  if (table == TRangeTable::kLong || table == TRangeTable::kLongInputs) {
    LongRows(patches.get(), results, settings.order, TYearLabels::Of(file, results, settings),
             table == TRangeTable::kLongInputs, sink);
    return;
  }
  Rows(file, table, patches.get(), results, settings, sink, notes);
}

namespace {

// Says so when the default generation time (the first stage matrix's) could not be had,
// and the threat's windows fell back to fixed years.
void NoteGenerationFallBack(const std::string& file, const TModelResults& results,
                            const TRangeSettings& settings, std::ostream& notes) {
  if (settings.generationGiven || !settings.generationAuto) return;
  const TThreatTables::Threat threat = TThreatTables::Of(file, results, settings, false);
  if (threat.fallBack.empty()) return;
  notes << "Note: " << threat.fallBack << ", so the red-list windows are fixed years "
        << "(generation time 0); " << settings.generationLabel << " sets one\n";
}

}  // namespace

void TRangeTables::Rows(const std::string& file, TRangeTable table, const TPatches* patches,
                        const TModelResults& results, const TRangeSettings& settings,
                        TRowSink& sink, std::ostream& notes) {
  switch (table) {
    case TRangeTable::kPatches:
      PatchRows(patches, settings.order, TYearLabels::Of(file, results, settings), sink);
      break;
    case TRangeTable::kTotals:
      TotalRows(file, results, settings, sink);
      break;
    case TRangeTable::kAbout:
      if (!settings.startYearGiven && results.timeSteps > 0) {
        throw TArgumentError("The about record of " + file +
                             " needs a start year: the file holds results, whose years "
                             "(first_vu_year, ...) count from it");
      }
      AboutRow(file, patches, results, settings, sink);
      NoteGenerationFallBack(file, results, settings, notes);
      break;
    case TRangeTable::kRisk:
      // A file saved before it was run gives no rows, at thresholds given too.
      if (results.timeSteps > 0 || !TCentroidTools::MakeYearList(patches).empty()) {
        RiskRows(results, settings, sink);
      }
      break;
    case TRangeTable::kQuasiExtinction:
      CrossingRows(file, results, settings, sink);
      break;
    case TRangeTable::kPatchSummary:
      if (results.timeSteps > 0 || !TCentroidTools::MakeYearList(patches).empty()) {
        PatchSummaryRows(patches, results, TYearLabels::Of(file, results, settings), sink);
      }
      break;
    case TRangeTable::kPatchList:
      PatchListRows(patches, results, settings.order, sink);
      break;
    case TRangeTable::kSettings:
      SettingRows(results, sink);
      break;
    case TRangeTable::kReplications:
      ReplicationRows(results, sink);
      break;
    case TRangeTable::kMatrices:
      TDemographyTables::MatrixRows(results, sink);
      break;
    case TRangeTable::kStages:
      TDemographyTables::StageRows(results, sink);
      break;
    case TRangeTable::kPatchStages:
      TDemographyTables::PatchStageRows(patches, results, sink);
      break;
    case TRangeTable::kMatrixSummary:
      TDemographyTables::MatrixSummaryRows(results, sink);
      break;
    case TRangeTable::kStableStages:
      TDemographyTables::StableStageRows(results, sink);
      break;
    case TRangeTable::kElasticities:
      TDemographyTables::ElasticityRows(results, sink);
      break;
    case TRangeTable::kStatus:
      StatusRow(results, sink);
      break;
    case TRangeTable::kThreat:
      TThreatTables::ThreatRows(file, results, settings, sink);
      NoteGenerationFallBack(file, results, settings, notes);
      break;
    case TRangeTable::kFinalStages:
      TRunSectionTables::FinalStageRows(patches, results, sink);
      break;
    case TRangeTable::kHarvest:
      TRunSectionTables::HarvestRows(results, sink);
      break;
    case TRangeTable::kStageAbundances:
      TRunSectionTables::StageAbundanceRows(patches, results,
                                            TYearLabels::Of(file, results, settings), sink);
      break;
#ifdef TERNWICK_TOY_TABLE
    case TRangeTable::kToy: {
      TRow cells(TTableCatalog::Of(TRangeTable::kToy).columns);
      for (const TPatch* listed : InOrder(patches, settings.order)) {
        cells.Set("patch", TCell::Text(listed->GetName()));
        cells.Set("x_plus_y", TCell::Number(listed->GetX() + listed->GetY()));
        cells.Emit(sink);
      }
      break;
    }
#endif
    case TRangeTable::kMetrics: {
      const TRangeMetrics metrics = Measure(patches, settings, file, notes, &results);
      MetricRows(patches, metrics, settings, TYearLabels::Of(file, results, settings), sink);
      break;
    }
    default:
      throw std::invalid_argument("TRangeTables::Rows: the " + TTableCatalog::Of(table).name +
                                  " table is not made from one file's patches");
  }
}

}  // namespace ternwick
