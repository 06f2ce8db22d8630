/*
 * Measures a file's yearly centroid and quantile series and writes them, with totals, areas,
 * movement and turnover, as one row a year. Measure builds the year grid, derives the series from
 * it with the settings' smoothing and hands both over in TRangeMetrics; MetricRows gives these to
 * a MetricsWriter and calls Year for each grid year. The writer remembers positions, occupancy and
 * cell counts from the row before, so the years must run in grid order, each written once. Series
 * are looked up by the file's own year, while rows and movement use the calendar year from
 * TYearLabels.
 */
#include "tables/TMetricTables.h"

#include <cmath>
#include <ostream>

#include "analysis/TExtentTools.h"
#include "analysis/TMovement.h"
#include "analysis/TTurnover.h"
#include "geometry/TPointTools.h"
#include "model/TPatchFields.h"
#include "model/TPatchLine.h"
#include "tables/TRow.h"
#include "tables/TYearLabels.h"

namespace ternwick {

namespace {

using Series = std::unique_ptr<TCentroids>;

// Takes ownership of `series`: a smoothing makes a new series from the borrowed pointer and the
// old one is freed on return, while any other setting hands the same object back. The median and
// mean read `window`, the exponential reads `alpha`.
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

// The weighted quantiles of the occupied patches' coordinates, year by year, smoothed as
// the centroids are.
void MeasureQuantiles(const TYearGrid& grid, const TRangeSettings& settings, TRangeMetrics& m) {
  TExtentTools::QuantileSeries series =
      TExtentTools::Quantiles(grid, settings.quantiles, settings.occupiedAbove,
                              settings.hasAlong ? &settings.along : nullptr, settings.yUp);
  // The order of the settings' quantiles must be kept here, because the writer pairs series i with
  // the i-th quantile column.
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
                const TYearLabels& labels, const std::vector<TTableColumn>& columns)
      : grid_(grid),
        m_(m),
        settings_(settings),
        labels_(labels),
        areas_(TCentroidTools::GetMCPAreas(grid, settings.occupiedAbove)),
        columns_(columns),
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
    // Each path carries its state from year to year, so Next is called once a year even when
    // FindCoords finds no point and gives null.
    Step(weighted_.Next(calendar, m_.weighted->FindCoords(year)), weightedMove_);
    Step(low_.Next(calendar, m_.low->FindCoords(year)), lowMove_);
    Step(high_.Next(calendar, m_.high->FindCoords(year)), highMove_);
    // With 12 patches occupied and 48 with a capacity above 0 the cell is 0.25; without the casts
    // the whole-number division would give 0. A count of 0 gives a missing cell instead of a
    // division by zero.
    cells_.Set(filling_, m_.patchesWithCapacity > 0
                             ? TCell::Number(static_cast<double>(occupied) /
                                             static_cast<double>(m_.patchesWithCapacity))
                             : TCell::Missing());
    // Areas compares `now_` with `before_`, so it must run after Occupancy has filled the first
    // and before the assignment below overwrites the second.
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
    // The first year has nothing before it, so its colonised and lost counts are missing rather
    // than 0.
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

  // The handles come back in the order of the names, and Point, Step and Areas pick them by
  // position, so the lists below must keep their order.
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
    // Written as a negation so that a NaN cell size also ends here. Without a cell size there are
    // no cells to count, and the extent of occurrence is the polygon's area alone.
    if (!(cell > 0)) {
      for (size_t i = 0; i < 3; ++i) cells_.Set(aoo_[i], TCell::Missing());
      cells_.Set(aoo_[3], TCell::Maybe(areas_[k]));
      return;
    }
    // The cells are counted again only when the occupancy changes: flags 1, 0, 1 in two years
    // running reuse `held_` and `fewest_` from the first. This holds because the patches' points
    // and the cell size are the same in each year.
    if (k == 0 || now_ != before_) {
      occupiedPoints_.clear();
      for (size_t p = 0; p < grid_.NumPatches(); ++p) {
        if (now_[p]) occupiedPoints_.push_back(grid_.Points()[p]);
      }
      held_ = TExtentTools::CellsHolding(occupiedPoints_, cell);
      fewest_ = TExtentTools::FewestCellsHolding(occupiedPoints_, cell);
    }
    // With a cell side of 2, 5 cells held and 4 at the fewest, the area of occupancy is 5 * 4 = 20
    // and its minimum 4 * 4 = 16.
    const double aoo = static_cast<double>(held_) * (cell * cell);
    cells_.Set(aoo_[0], TCell::Whole(held_));
    cells_.Set(aoo_[1], TCell::Number(aoo));
    cells_.Set(aoo_[2], TCell::Number(static_cast<double>(fewest_) * (cell * cell)));
    // A polygon area of 12 against an area of occupancy of 20 gives 20, one of 50 gives 50. The
    // NaN test is needed because std::max keeps its first argument when the comparison is false,
    // so it would return the NaN.
    cells_.Set(aoo_[3], TCell::Maybe(std::isnan(areas_[k]) ? aoo : std::max(areas_[k], aoo)));
  }

  // The grid, metrics, settings and labels are borrowed and must outlive the writer.
  const TYearGrid& grid_;
  const TRangeMetrics& m_;
  const TRangeSettings& settings_;
  const TYearLabels& labels_;
  const std::vector<double> areas_;  // the minimum convex polygons' areas, a year each
  const std::vector<TTableColumn> columns_;
  // Members are initialised in the order of declaration, not of the constructor's list: `cells_`
  // must stay after `columns_`, from which it is built, and before the handles, whose initialisers
  // look names up in it.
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

TRangeMetrics TMetricTables::Measure(const TPatches* patches, const TRangeSettings& settings,
                                     const std::string& file, std::ostream& notes,
                                     const TModelResults* results) {
  TRangeMetrics m;
  if (results != nullptr) {
    long unknown = 0;
    for (const std::string& line : results->patchLines) {
      const double capacity =
          TPatchLine::Number(TPatchLine::Field(line, TPatchFields::Position("carrying_capacity")));
      // A comparison with NaN is false, so an unreadable capacity counts as unknown and not as one
      // above 0. Capacities of 50, 0 and NaN give a count of 1 with 1 unknown of 3, and the check
      // below then resets the count to 0 with a note.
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
  // The last argument picks the end of the axis: true for the low subpopulation, false for the
  // high one.
  m.low = Smooth(Series(TCentroidTools::GetSubpopulationWeightedMeans(grid, settings.proportion,
                                                                      settings.axis, true)),
                 settings);
  m.high = Smooth(Series(TCentroidTools::GetSubpopulationWeightedMeans(grid, settings.proportion,
                                                                       settings.axis, false)),
                  settings);
  // Taken from the weighted series after its smoothing, so that series must be ready first; the
  // shifts are not smoothed a second time.
  m.shift = Series(TCentroidTools::GetYearlyRangeCoordShifts(m.weighted.get()));
  MeasureQuantiles(grid, settings, m);
  const long years = static_cast<long>(grid.Years().size());
  // Only the median and the mean use a window. A window of 5 over 3 years gives the note, one of 3
  // does not.
  if ((settings.smoothing == TSmoothing::kMedian || settings.smoothing == TSmoothing::kMean) &&
      years > 0 && settings.window > years) {
    notes << "Note: the smoothing window " << settings.window << " is longer than the " << years
          << " years of " << file << ", so every centroid is NA\n";
  }
  return m;
}

void TMetricTables::MetricRows(const TTableInput& input, const TRangeMetrics& m, TRowSink& sink,
                               std::array<double, 3>* meanSpeeds) {
  const TRangeSettings& settings = input.settings;
  const TYearLabels labels = TYearLabels::Of(input.file, input.results, settings);
  std::unique_ptr<TYearGrid> own;
  // `own` must live until the last row, since the writer keeps a reference to the grid.
  if (!m.grid) own = std::make_unique<TYearGrid>(input.patches);
  const TYearGrid& grid = m.grid ? *m.grid : *own;
  if (meanSpeeds != nullptr) {
    const TCentroids* const centroids[3] = {m.weighted.get(), m.low.get(), m.high.get()};
    for (size_t i = 0; i < 3; ++i) {
      // A fresh path for each centroid, apart from the writer's own, which must still be empty
      // when its first year is written.
      TMovement path(settings.yUp);
      for (const long year : centroids[i]->GetYearList()) {
        path.Next(labels.Year(year), centroids[i]->FindCoords(year));
      }
      (*meanSpeeds)[i] = path.MeanSpeed();
    }
  }
  MetricsWriter writer(grid, m, settings, labels, input.columns);
  sink.Expect(grid.Years().size());
  for (size_t k = 0; k < grid.Years().size(); ++k) writer.Year(k, sink);
}

void TMetricTables::MetricRows(const TTableInput& input, TRowSink& sink) {
  // The results are passed on here because without them the capacity count stays 0 and the range
  // filling would be missing in each row.
  const TRangeMetrics metrics =
      Measure(input.patches, input.settings, input.file, input.notes, &input.results);
  MetricRows(input, metrics, sink);
}

}  // namespace ternwick
