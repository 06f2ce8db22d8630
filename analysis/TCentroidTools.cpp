#include "analysis/TCentroidTools.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "geometry/TPointTools.h"
#include "model/TArgumentTools.h"
#include "model/TExactSum.h"
#include "model/TOwnership.h"

namespace ternwick {

namespace {

using Series = std::unique_ptr<TCentroids>;

Series NewSeries() { return std::make_unique<TCentroids>(""); }

void Store(TCentroids* series, long year, double x, double y) {
  series->SetCoords(year, TPoint(x, y));
}

// Stores `from` minus `to` as the point of `year`.
void StoreDiff(TCentroids* series, long year, const TPoint& from, const TPoint& to) {
  const std::unique_ptr<TPoint> diff(from.Diff(&to));
  series->SetCoords(year, *diff);
}

// The point of `year`, borrowed; throws the series' own message when it has none.
const TPoint& At(const TCentroids* series, long year) {
  const TPoint* point = series->FindCoords(year);
  if (point == nullptr) throw std::runtime_error("Year does not exist.");
  return *point;
}

// Ascending order with NaN after every number, so that a window holding NaN still
// sorts by a strict weak order.
bool NaNLast(double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); }

void RequireWindow(long n) {
  if (n < 1) throw std::runtime_error("Window length must be at least 1");
}

[[noreturn]] void ThrowOutsideSeries() {
  throw std::runtime_error("Position is outside the series");
}

// The plain mean of the points of the patches that a population occupies, its sums
// rounded once (TExactSum), so that it does not depend on the order of the patches;
// (NaN, NaN) for none.
class PlainMean {
 public:
  explicit PlainMean(double threshold = 0) : threshold_(threshold) {}
  void Add(const TPoint& point, double population) {
    if (!TPatch::IsOccupying(population, threshold_)) return;
    sx_.Add(point.X());
    sy_.Add(point.Y());
    ++count_;
  }
  TPoint Value() const { return TPoint(sx_.Value() / count_, sy_.Value() / count_); }

 private:
  double threshold_;
  TExactSum sx_;
  TExactSum sy_;
  int count_ = 0;
};

// The mean of points weighted by their populations, zero and negative ones included,
// its sums rounded once; (NaN, NaN) when the weights sum to 0.
class WeightedMean {
 public:
  void Add(const TPoint& point, double population) {
    sx_.Add(point.X() * population);
    sy_.Add(point.Y() * population);
    sw_.Add(population);
    // Plain sums with the populations scaled by a power of two, which is exact: they
    // stand in only where a population near the largest double overflows the sums.
    const double scaled = population * kScale;
    tx_ += point.X() * scaled;
    ty_ += point.Y() * scaled;
    tw_ += scaled;
  }
  TPoint Value() const {
    const double sx = sx_.Value(), sy = sy_.Value(), sw = sw_.Value();
    if (std::isfinite(sx) && std::isfinite(sy) && std::isfinite(sw)) {
      return TPoint(sx / sw, sy / sw);
    }
    return TPoint(tx_ / tw_, ty_ / tw_);
  }

 private:
  static constexpr double kScale = 0x1p-600;
  TExactSum sx_, sy_, sw_;
  double tx_ = 0.0;
  double ty_ = 0.0;
  double tw_ = 0.0;
};

// The mean of the patches that record `year`, each with its population, in name order.
template <typename Mean>
TPoint MeanOfYear(const TPatches* patches, long year, Mean mean = Mean()) {
  patches->ForEachPatch([&](const TPatch* patch) {
    if (const double* population = patch->FindYear(year)) mean.Add(*patch->GetPoint(), *population);
  });
  return mean.Value();
}

// The mean of the patches that hold a population in row `k` of the grid, each with its
// population, in name order: MeanOfYear without a search for the year.
template <typename Mean>
TPoint MeanOfRow(const TYearGrid& grid, size_t k, Mean mean = Mean()) {
  const double* row = grid.Row(k);
  const std::vector<TPoint>& points = grid.Points();
  for (size_t p = 0; p < points.size(); ++p) {
    if (grid.Has(k, p)) mean.Add(points[p], row[p]);
  }
  return mean.Value();
}

// Builds a series with one point per year of the grid, `pointOfRow(k)` for row k.
template <typename PointOfRow>
TCentroids* SeriesOverYears(const TYearGrid& grid, PointOfRow pointOfRow) {
  Series series = NewSeries();
  const std::vector<long>& years = grid.Years();
  for (size_t k = 0; k < years.size(); ++k) series->SetCoords(years[k], pointOfRow(k));
  return series.release();
}

// The edge ordering as positions in name order: the selection sort over name order by
// x or y, step for step, in O(n log n). At step i the
// sort swaps position i with the leftmost smallest key after it when that key is below
// key i. So a NaN never moves and is never chosen, and the key chosen at each step is
// the smallest still unplaced: the keys are taken group by group of equal keys, in
// ascending order. Each group keeps the positions that hold its keys in a min-heap; a
// swap moves one key of a later group from position i to the chosen position, which
// leaves every group's size alone but that of the group being placed.
std::vector<size_t> OrderOnOrdinate(const std::vector<TPoint>& points, Axis axis) {
  const size_t n = points.size();
  constexpr size_t kNoGroup = static_cast<size_t>(-1);
  std::vector<std::pair<double, size_t>> byKey;  // (key, position), NaN left out
  byKey.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const double key = axis == Axis::X ? points[i].X() : points[i].Y();
    if (!std::isnan(key)) byKey.emplace_back(key, i);
  }
  std::sort(byKey.begin(), byKey.end(), [](const auto& a, const auto& b) {
    return a.first < b.first || (!(b.first < a.first) && a.second < b.second);
  });
  // Group g's positions are heap[start[g], start[g] + size[g]): sorted, so a min-heap.
  std::vector<size_t> heap(byKey.size());
  std::vector<size_t> start;
  std::vector<size_t> size;
  std::vector<size_t> groupAt(n, kNoGroup);  // the group of the key at each position
  for (size_t k = 0; k < byKey.size(); ++k) {
    if (k == 0 || byKey[k - 1].first < byKey[k].first) {
      start.push_back(k);
      size.push_back(0);
    }
    heap[k] = byKey[k].second;
    ++size.back();
    groupAt[byKey[k].second] = start.size() - 1;
  }
  byKey = {};
  const std::greater<size_t> minFirst;
  auto popLeast = [&](size_t group) {  // the group's smallest position, taken out
    const auto first = heap.begin() + static_cast<std::ptrdiff_t>(start[group]);
    std::pop_heap(first, first + static_cast<std::ptrdiff_t>(size[group]), minFirst);
    return heap[start[group] + --size[group]];
  };

  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  size_t current = 0;  // the group being placed: the smallest key still unplaced
  for (size_t i = 0; i < n; ++i) {
    const size_t group = groupAt[i];
    if (group == kNoGroup) continue;
    while (size[current] == 0) ++current;
    if (group == current) {
      popLeast(current);  // position i itself: its key is already the smallest
      continue;
    }
    const size_t least = popLeast(current);
    popLeast(group);  // position i, the smallest of its group's positions
    const auto first = heap.begin() + static_cast<std::ptrdiff_t>(start[group]);
    heap[start[group] + size[group]++] = least;
    std::push_heap(first, first + static_cast<std::ptrdiff_t>(size[group]), minFirst);
    std::swap(order[i], order[least]);
    groupAt[least] = group;
    groupAt[i] = current;
  }
  return order;
}

// The walk of a subpopulation: over `count` patches of an ordering, from its first
// (fromStart) or its last, takes every patch that records the year until the gathered
// population reaches `proportion` of the year's `total`; the patch that crosses the
// target gives only the remainder. `populationAt(i)` gives the population of the
// ordering's patch i, null when it records none, and is asked only for the patches the
// walk reaches; `take(i, population)` receives each patch taken.
template <typename PopulationAt, typename Take>
void GatherEdge(double total, size_t count, double proportion, bool fromStart,
                PopulationAt populationAt, Take take) {
  const double target = total * proportion;
  double gathered = 0.0;
  for (size_t step = 0; step < count && target > gathered; ++step) {
    const size_t i = fromStart ? step : count - 1 - step;
    const double* population = populationAt(i);
    if (population == nullptr) continue;
    const double before = gathered;
    double taken = *population;
    gathered += taken;
    if (gathered > target) taken = target - before;
    take(i, taken);
  }
}

// One patch of a year's subpopulation: its place in name order, its location and the
// population it contributes.
struct Gathered {
  size_t rank;
  TPoint point;
  double population;
};

// The series of a centre over every year's subpopulation. Gathers each year exactly as
// GetSubpopulation does and visits the gathered patches in name order, as the centre
// operations visit a subpopulation, without building the subpopulation itself.
template <typename Centre>
TCentroids* SubpopulationSeries(const TYearGrid& grid, double proportion, Axis axis, bool fromStart,
                                Centre centre) {
  const std::vector<TPoint>& points = grid.Points();
  const std::vector<size_t> walk = OrderOnOrdinate(points, axis);  // places in name order
  Series series = NewSeries();
  std::vector<Gathered> gathered;
  const std::vector<long>& years = grid.Years();
  for (size_t k = 0; k < years.size(); ++k) {
    const double* row = grid.Row(k);
    gathered.clear();
    GatherEdge(
        TCentroidTools::SumPopulations(grid, k), walk.size(), proportion, fromStart,
        [&](size_t i) { return grid.Has(k, walk[i]) ? row + walk[i] : nullptr; },
        [&](size_t i, double taken) {
          gathered.push_back({walk[i], points[walk[i]], taken});
        });
    std::sort(gathered.begin(), gathered.end(),
              [](const Gathered& a, const Gathered& b) { return a.rank < b.rank; });
    series->SetCoords(years[k], centre(gathered));
  }
  return series.release();
}

// The patches' points in name order.
std::vector<TPoint> PointsOf(const std::vector<const TPatch*>& list) {
  std::vector<TPoint> points;
  points.reserve(list.size());
  for (const TPatch* patch : list) points.push_back(*patch->GetPoint());
  return points;
}

// The mean of a year's subpopulation, its patches taken in name order.
template <typename Mean>
TPoint MeanOfGathered(const std::vector<Gathered>& gathered) {
  Mean mean;
  for (const Gathered& g : gathered) mean.Add(g.point, g.population);
  return mean.Value();
}

// The value at position `pick` (from 0) of a sliding window of values sorted with NaN
// after every number, in O(log w) a step: the smallest pick + 1 values in `low_`, the
// rest in `high_`.
class RunningOrder {
 public:
  explicit RunningOrder(size_t pick) : pick_(pick) {}

  void Add(double value) {
    if (!low_.empty() && !NaNLast(*low_.rbegin(), value)) {
      low_.insert(value);
    } else {
      high_.insert(value);
    }
    Balance();
  }

  // Takes out one value equal to `value` (NaN equals NaN), which the window holds.
  void Remove(double value) {
    if (!low_.empty() && !NaNLast(*low_.rbegin(), value)) {
      low_.erase(low_.find(value));
    } else {
      high_.erase(high_.find(value));
    }
    Balance();
  }

  // The value at position pick; the window holds more than pick values.
  double Picked() const { return *low_.rbegin(); }

 private:
  struct Order {
    bool operator()(double a, double b) const { return NaNLast(a, b); }
  };

  void Balance() {
    while (low_.size() > pick_ + 1) {
      const auto last = std::prev(low_.end());
      high_.insert(*last);
      low_.erase(last);
    }
    while (low_.size() < pick_ + 1 && !high_.empty()) {
      low_.insert(*high_.begin());
      high_.erase(high_.begin());
    }
  }

  size_t pick_;
  std::multiset<double, Order> low_;
  std::multiset<double, Order> high_;
};

}  // namespace

Axis TCentroidTools::AxisOf(char axis) {
  if (axis == 'X') return Axis::X;
  if (axis == 'Y' || axis == 'y' || axis == 'x') return Axis::Y;
  throw std::invalid_argument(std::string("The axis must be X or Y, not '") + axis + "'");
}

std::vector<long> TCentroidTools::MakeYearList(const TPatches* patches) {
  return TYearGrid::YearsOf(patches);
}

double TCentroidTools::SumPopulations(const TPatches* patches, long year) {
  TArgumentTools::RequireNotNull(patches, "TCentroidTools::SumPopulations", "patches");
  TExactSum sum;
  patches->ForEachPatch([&](const TPatch* patch) {
    if (const double* population = patch->FindYear(year)) sum.Add(*population);
  });
  return sum.Value();
}

double TCentroidTools::SumPopulations(const TYearGrid& grid, size_t row) {
  return grid.Total(row);
}

std::vector<TPoint*> TCentroidTools::GetNonzeroPoints(const TPatches* patches, long year) {
  TArgumentTools::RequireNotNull(patches, "TCentroidTools::GetNonzeroPoints", "patches");
  std::vector<std::unique_ptr<TPoint>> points;
  for (const TPoint& point : GetOccupiedPoints(patches, year)) {
    points.push_back(std::make_unique<TPoint>(point));
  }
  return TOwnership::ReleaseAll(std::move(points));
}

std::vector<TPoint> TCentroidTools::GetOccupiedPoints(const TPatches* patches, long year,
                                                      double threshold) {
  TArgumentTools::RequireNotNull(patches, "TCentroidTools::GetOccupiedPoints", "patches");
  std::vector<TPoint> points;
  patches->ForEachPatch([&](const TPatch* patch) {
    if (patch->IsOccupied(year, threshold)) points.push_back(*patch->GetPoint());
  });
  return points;
}

TPatches* TCentroidTools::CleanPatches(const TPatches* patches, long n) {
  TArgumentTools::RequireNotNull(patches, "TCentroidTools::CleanPatches", "patches");
  auto cleaned = std::make_unique<TPatches>();
  cleaned->SetResolution(patches->GetResolution());
  for (const TPatch* patch : patches->GetPatchList()) {
    const bool qualifies =
        HasNonzeroRun(patch->GetPopulations(), static_cast<size_t>(patch->GetNumYears()), n);
    if (qualifies) cleaned->AddPatch(patch->Clone());
  }
  return cleaned.release();
}

bool TCentroidTools::HasNonzeroRun(const double* populations, size_t count, long n) {
  if (n == 0) return true;
  if (n < 0 || static_cast<unsigned long>(n) > count) return false;
  // A window of n adjacent nonzero entries exists exactly when some run of nonzero
  // entries is at least n long.
  long run = 0;
  for (size_t k = 0; k < count; ++k) {
    run = populations[k] != 0 ? run + 1 : 0;
    if (run >= n) return true;
  }
  return false;
}

TPoint* TCentroidTools::Means(const TPatches* patches, long year) {
  TArgumentTools::RequireNotNull(patches, "TCentroidTools::Means", "patches");
  return std::make_unique<TPoint>(MeanOfYear<PlainMean>(patches, year)).release();
}

TCentroids* TCentroidTools::Means(const TPatches* patches) {
  TArgumentTools::RequireNotNull(patches, "TCentroidTools::Means", "patches");
  return MeansAbove(TYearGrid(patches), 0);
}

TCentroids* TCentroidTools::MeansAbove(const TPatches* patches, double threshold) {
  TArgumentTools::RequireNotNull(patches, "TCentroidTools::MeansAbove", "patches");
  return MeansAbove(TYearGrid(patches), threshold);
}

TCentroids* TCentroidTools::MeansAbove(const TYearGrid& grid, double threshold) {
  return SeriesOverYears(
      grid, [&grid, threshold](size_t k) { return MeanOfRow(grid, k, PlainMean(threshold)); });
}

TPoint* TCentroidTools::WeightedMeans(const TPatches* patches, long year) {
  TArgumentTools::RequireNotNull(patches, "TCentroidTools::WeightedMeans", "patches");
  return std::make_unique<TPoint>(MeanOfYear<WeightedMean>(patches, year)).release();
}

TCentroids* TCentroidTools::WeightedMeans(const TPatches* patches) {
  TArgumentTools::RequireNotNull(patches, "TCentroidTools::WeightedMeans", "patches");
  return WeightedMeans(TYearGrid(patches));
}

TCentroids* TCentroidTools::WeightedMeans(const TYearGrid& grid) {
  return SeriesOverYears(grid, [&grid](size_t k) { return MeanOfRow<WeightedMean>(grid, k); });
}

std::vector<std::string> TCentroidTools::SortOnOrdinate(const TPatches* patches, Axis axis) {
  TArgumentTools::RequireNotNull(patches, "TCentroidTools::SortOnOrdinate", "patches");
  const std::vector<const TPatch*> list = patches->GetPatchList();
  std::vector<std::string> names;
  names.reserve(list.size());
  for (const size_t position : OrderOnOrdinate(PointsOf(list), axis))
    names.push_back(list[position]->GetName());
  return names;
}

std::vector<std::string> TCentroidTools::SortOnOrdinate(const TPatches* patches, char axis) {
  return SortOnOrdinate(patches, AxisOf(axis));
}

TPatches* TCentroidTools::GetSubpopulation(const TPatches* patches, std::vector<std::string> order,
                                           double proportion, long year, bool fromStart) {
  TArgumentTools::RequireNotNull(patches, "TCentroidTools::GetSubpopulation", "patches");
  std::vector<std::unique_ptr<TPatch>> copies;
  std::vector<const TPatch*> reached(order.size());
  GatherEdge(
      SumPopulations(patches, year), order.size(), proportion, fromStart,
      [&](size_t i) {
        reached[i] = patches->GetPatch(order[i]);
        return reached[i]->FindYear(year);
      },
      [&](size_t i, double taken) {
        std::unique_ptr<TPatch> copy(reached[i]->ShallowClone());
        copy->SetYear(year, taken);
        copies.push_back(std::move(copy));
      });
  auto part = std::make_unique<TPatches>();
  part->AddPatches(std::move(copies));
  return part.release();
}

TCentroids* TCentroidTools::GetSubpopulationMeans(const TPatches* patches, double proportion,
                                                  Axis axis, bool fromStart) {
  TArgumentTools::RequireNotNull(patches, "TCentroidTools::GetSubpopulationMeans", "patches");
  return SubpopulationSeries(TYearGrid(patches), proportion, axis, fromStart,
                             MeanOfGathered<PlainMean>);
}

TCentroids* TCentroidTools::GetSubpopulationMeans(const TPatches* patches, double proportion,
                                                  char axis, bool fromStart) {
  return GetSubpopulationMeans(patches, proportion, AxisOf(axis), fromStart);
}

TCentroids* TCentroidTools::GetSubpopulationWeightedMeans(const TPatches* patches,
                                                          double proportion, Axis axis,
                                                          bool fromStart) {
  TArgumentTools::RequireNotNull(patches, "TCentroidTools::GetSubpopulationWeightedMeans",
                                 "patches");
  return GetSubpopulationWeightedMeans(TYearGrid(patches), proportion, axis, fromStart);
}

TCentroids* TCentroidTools::GetSubpopulationWeightedMeans(const TYearGrid& grid, double proportion,
                                                          Axis axis, bool fromStart) {
  return SubpopulationSeries(grid, proportion, axis, fromStart, MeanOfGathered<WeightedMean>);
}

TCentroids* TCentroidTools::GetSubpopulationWeightedMeans(const TPatches* patches,
                                                          double proportion, char axis,
                                                          bool fromStart) {
  return GetSubpopulationWeightedMeans(patches, proportion, AxisOf(axis), fromStart);
}

TCentroids* TCentroidTools::MedianSmoothing(const TCentroids* series, long n) {
  TArgumentTools::RequireNotNull(series, "TCentroidTools::MedianSmoothing", "series");
  RequireWindow(n);
  const std::vector<long> years = series->GetYearList();
  Series result = NewSeries();
  const long count = static_cast<long>(years.size());
  if (n > count) return result.release();
  const size_t window = static_cast<size_t>(n);
  const size_t centre = static_cast<size_t>((n - 1) / 2);
  const size_t pick = static_cast<size_t>(n / 2);
  RunningOrder xs(pick);
  RunningOrder ys(pick);
  for (size_t p = 0; p < years.size(); ++p) {
    const TPoint& point = At(series, years[p]);
    xs.Add(point.X());
    ys.Add(point.Y());
    if (p + 1 < window) continue;
    const size_t first = p + 1 - window;
    Store(result.get(), years[first + centre], xs.Picked(), ys.Picked());
    const TPoint& leaving = At(series, years[first]);
    xs.Remove(leaving.X());
    ys.Remove(leaving.Y());
  }
  return result.release();
}

TCentroids* TCentroidTools::ExponentialSmoothing(const TCentroids* series, double alpha) {
  TArgumentTools::RequireNotNull(series, "TCentroidTools::ExponentialSmoothing", "series");
  Series result = NewSeries();
  double sx = 0.0;
  double sy = 0.0;
  bool first = true;
  for (const long year : series->GetYearList()) {
    const TPoint& raw = At(series, year);
    if (first) {
      sx = raw.X();
      sy = raw.Y();
      first = false;
    } else {
      sx = ((raw.X() - sx) * alpha) + sx;
      sy = ((raw.Y() - sy) * alpha) + sy;
    }
    Store(result.get(), year, sx, sy);
  }
  return result.release();
}

TCentroids* TCentroidTools::MovingAverage(const TCentroids* series, long n) {
  TArgumentTools::RequireNotNull(series, "TCentroidTools::MovingAverage", "series");
  RequireWindow(n);
  const std::vector<long> years = series->GetYearList();
  Series result = NewSeries();
  if (n > static_cast<long>(years.size())) return result.release();
  const size_t window = static_cast<size_t>(n);
  const size_t centre = static_cast<size_t>((n - 1) / 2);
  for (size_t p = 0; p + window <= years.size(); ++p) {
    double sx = 0.0;
    double sy = 0.0;
    for (size_t i = 0; i < window; ++i) {
      const TPoint& point = At(series, years[p + i]);
      sx += point.X();
      sy += point.Y();
    }
    Store(result.get(), years[p + centre], sx / static_cast<double>(n),
          sy / static_cast<double>(n));
  }
  return result.release();
}

std::vector<double> TCentroidTools::MovingAverageSmoothing(std::vector<double> values, long n) {
  RequireWindow(n);
  std::vector<double> result;
  if (n > static_cast<long>(values.size())) return result;
  const size_t window = static_cast<size_t>(n);
  result.reserve(values.size() - window + 1);
  for (size_t i = 0; i + window <= values.size(); ++i) {
    double sum = 0.0;
    for (size_t j = i; j < i + window; ++j) sum += values[j];
    result.push_back(sum / static_cast<double>(n));
  }
  return result;
}

std::vector<double> TCentroidTools::ExponentialSmoothing(std::vector<double> values, double alpha) {
  for (size_t i = 1; i < values.size(); ++i) {
    values[i] = ((values[i] - values[i - 1]) * alpha) + values[i - 1];
  }
  return values;
}

TCentroids* TCentroidTools::GetDiffInitial(const TCentroids* a, const TCentroids* b, long k) {
  TArgumentTools::RequireNotNull(a, "TCentroidTools::GetDiffInitial", "a");
  TArgumentTools::RequireNotNull(b, "TCentroidTools::GetDiffInitial", "b");
  const std::vector<long> years = b->GetYearList();
  const long count = static_cast<long>(years.size());
  if (count == 0 || k < 0 || k > count) ThrowOutsideSeries();
  const TPoint& reference = At(a, years[static_cast<size_t>(k > 0 ? k - 1 : 0)]);
  Series result = NewSeries();
  for (size_t i = static_cast<size_t>(k); i < years.size(); ++i) {
    StoreDiff(result.get(), years[i], reference, At(b, years[i]));
  }
  return result.release();
}

TCentroids* TCentroidTools::GetPropInitialRangeCoordShifts(const TCentroids* a, const TCentroids* b,
                                                           long k) {
  TArgumentTools::RequireNotNull(a, "TCentroidTools::GetPropInitialRangeCoordShifts", "a");
  TArgumentTools::RequireNotNull(b, "TCentroidTools::GetPropInitialRangeCoordShifts", "b");
  const Series diffs(GetDiffInitial(a, b, k));
  const std::vector<long> years = diffs->GetYearList();
  Series result = NewSeries();
  if (years.empty()) return result.release();
  const TPoint& base = At(diffs.get(), years.front());
  const double bx = std::abs(base.X());
  const double by = std::abs(base.Y());
  for (const long year : years) {
    const TPoint& d = At(diffs.get(), year);
    const double dx = std::abs(d.X());
    const double dy = std::abs(d.Y());
    Store(result.get(), year, (std::abs(dx - bx) / bx) * 100.0, (std::abs(dy - by) / by) * 100.0);
  }
  return result.release();
}

TCentroids* TCentroidTools::GetDiffs(const TCentroids* a, const TCentroids* b) {
  TArgumentTools::RequireNotNull(a, "TCentroidTools::GetDiffs", "a");
  TArgumentTools::RequireNotNull(b, "TCentroidTools::GetDiffs", "b");
  Series result = NewSeries();
  for (const long year : a->GetYearList()) {
    StoreDiff(result.get(), year, At(a, year), At(b, year));
  }
  return result.release();
}

TCentroids* TCentroidTools::GetYearlyRangeCoordShifts(const TCentroids* c) {
  TArgumentTools::RequireNotNull(c, "TCentroidTools::GetYearlyRangeCoordShifts", "c");
  const std::vector<long> years = c->GetYearList();
  Series result = NewSeries();
  for (size_t i = 1; i < years.size(); ++i) {
    StoreDiff(result.get(), years[i], At(c, years[i]), At(c, years[i] - 1));
  }
  return result.release();
}

TCentroids* TCentroidTools::GetPropYearlyRangeCoordShifts(const TCentroids* a,
                                                          const TCentroids* b) {
  TArgumentTools::RequireNotNull(a, "TCentroidTools::GetPropYearlyRangeCoordShifts", "a");
  TArgumentTools::RequireNotNull(b, "TCentroidTools::GetPropYearlyRangeCoordShifts", "b");
  const Series diffs(GetDiffs(a, b));
  const Series shifts(GetYearlyRangeCoordShifts(b));
  Series result = NewSeries();
  for (const long year : shifts->GetYearList()) {
    const TPoint& s = At(shifts.get(), year);
    const TPoint& d = At(diffs.get(), year);
    Store(result.get(), year, (s.X() / d.X()) * 100.0, (s.Y() / d.Y()) * 100.0);
  }
  return result.release();
}

TCentroids* TCentroidTools::GetRangeCoordShifts(const TCentroids* c, long k) {
  TArgumentTools::RequireNotNull(c, "TCentroidTools::GetRangeCoordShifts", "c");
  const std::vector<long> years = c->GetYearList();
  if (k < 0 || k >= static_cast<long>(years.size())) ThrowOutsideSeries();
  const TPoint& reference = At(c, years[static_cast<size_t>(k)]);
  Series result = NewSeries();
  for (size_t i = static_cast<size_t>(k); i < years.size(); ++i) {
    StoreDiff(result.get(), years[i], reference, At(c, years[i]));
  }
  return result.release();
}

double TCentroidTools::GetMCPArea(const TPatches* patches, long year) {
  TArgumentTools::RequireNotNull(patches, "TCentroidTools::GetMCPArea", "patches");
  const std::vector<TPoint> hull = TPointTools::FindConvexHull(GetOccupiedPoints(patches, year));
  return hull.empty() ? 0.0 : TPointTools::FindConvexPolygonArea(hull);
}

std::vector<double> TCentroidTools::GetMCPAreas(const TPatches* patches, double threshold) {
  TArgumentTools::RequireNotNull(patches, "TCentroidTools::GetMCPAreas", "patches");
  return GetMCPAreas(TYearGrid(patches), threshold);
}

std::vector<double> TCentroidTools::GetMCPAreas(const TYearGrid& grid, double threshold) {
  // The patches in hull order once; each year's hull takes the occupied ones in it.
  const std::vector<TPoint>& points = grid.Points();
  std::vector<size_t> sorted(points.size());  // places in name order, in hull order
  for (size_t p = 0; p < sorted.size(); ++p) sorted[p] = p;
  std::stable_sort(sorted.begin(), sorted.end(), [&points](size_t a, size_t b) {
    return TPointTools::IsHullOrder(points[a], points[b]);
  });
  std::vector<double> areas;
  areas.reserve(grid.Years().size());
  std::vector<char> occupied(points.size()), before;
  std::vector<TPoint> corners;
  for (size_t k = 0; k < grid.Years().size(); ++k) {
    const double* row = grid.Row(k);
    // A NaN population occupies nothing, whether stored or missing.
    for (size_t i = 0; i < sorted.size(); ++i) {
      occupied[i] = TPatch::IsOccupying(row[sorted[i]], threshold);
    }
    // The same patches occupied as the year before: the same hull.
    if (k > 0 && occupied == before) {
      areas.push_back(areas.back());
      continue;
    }
    corners.clear();
    for (size_t i = 0; i < sorted.size(); ++i) {
      if (occupied[i]) corners.push_back(points[sorted[i]]);
    }
    const std::vector<TPoint> hull = TPointTools::FindConvexHullOfSorted(corners);
    areas.push_back(hull.empty() ? 0.0 : TPointTools::FindConvexPolygonArea(hull));
    before = occupied;
  }
  return areas;
}

}  // namespace ternwick
