/*
 * Measures how far a set of positions spreads, by counting occupied grid cells and by finding
 * weighted quantiles of a coordinate. The quantile work is split in two: the positions are sorted
 * once into an index order, then each set of weights is summed along that order. The yearly series
 * rest on this split, since only the populations change from year to year. A coordinate may also
 * be a projection onto a compass bearing, which then passes through the same steps.
 */
#include "analysis/TExtentTools.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

#include "model/TPatch.h"

namespace ternwick {

long TExtentTools::CellsHolding(const std::vector<TPoint>& points, double cell, double shiftX,
                                double shiftY) {
  // Written as a negation so that a NaN cell size, which fails every comparison, is refused too.
  if (!(cell > 0) || !std::isfinite(cell)) {
    throw std::invalid_argument("TExtentTools::CellsHolding: a cell size above 0 is needed");
  }
  std::vector<std::pair<double, double>> cells;
  cells.reserve(points.size());
  for (const TPoint& point : points) {
    if (!std::isfinite(point.X()) || !std::isfinite(point.Y())) continue;
    // Rounding down rather than toward zero keeps cells equally wide on both sides of the origin:
    // with cell 2 and no shift, -0.5 falls in cell -1 and 0.5 in cell 0.
    cells.emplace_back(std::floor((point.X() - shiftX) / cell),
                       std::floor((point.Y() - shiftY) / cell));
  }
  // Sorting puts equal cells side by side, which std::unique needs to drop every repeat.
  std::sort(cells.begin(), cells.end());
  return static_cast<long>(std::unique(cells.begin(), cells.end()) - cells.begin());
}

// A group of points can straddle a cell border in one grid and fit one cell in another. With cell
// 4, x values 3 and 5 at the same y take two cells unshifted, but one when the grid is shifted by
// 2 along x.
long TExtentTools::FewestCellsHolding(const std::vector<TPoint>& points, double cell) {
  long fewest = std::numeric_limits<long>::max();
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      fewest = std::min(fewest, CellsHolding(points, cell, i * cell / 4, j * cell / 4));
    }
  }
  return fewest;
}

double TExtentTools::WeightedQuantile(const std::vector<double>& values,
                                      const std::vector<double>& weights, double q) {
  return WeightedQuantile(values, AscendingOrder(values), weights, q);
}

std::vector<size_t> TExtentTools::AscendingOrder(const std::vector<double>& values) {
  std::vector<size_t> order;
  order.reserve(values.size());
  for (size_t k = 0; k < values.size(); ++k) {
    // NaN has no place in an ordering by <, so it must be left out before the sort.
    if (std::isfinite(values[k])) order.push_back(k);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&values](size_t a, size_t b) { return values[a] < values[b]; });
  return order;
}

double TExtentTools::WeightedQuantile(const std::vector<double>& values,
                                      const std::vector<size_t>& order,
                                      const std::vector<double>& weights, double q) {
  std::vector<double> quantiles;
  WeightedQuantiles(values, order, weights, {q}, quantiles);
  return quantiles[0];
}

// Walks the values upward, adding weights until the sum reaches q times the total. Values 1, 2, 3
// with weights 1, 1, 2 total 4; for q = 0.5 the target is 2, reached at value 2.
void TExtentTools::WeightedQuantiles(const std::vector<double>& values,
                                     const std::vector<size_t>& order,
                                     const std::vector<double>& weights,
                                     const std::vector<double>& qs,
                                     std::vector<double>& quantiles) {
  const double none = std::numeric_limits<double>::quiet_NaN();
  quantiles.assign(qs.size(), none);
  // A weight that is not finite, or missing, counts as none.
  auto weight = [&weights](size_t k) {
    return k < weights.size() && std::isfinite(weights[k]) ? weights[k] : 0.0;
  };
  double total = 0;
  // Added in the same order as the walk below, so that rounding affects both sums alike and q = 1
  // is met at the last weighted value.
  for (const size_t k : order) total += weight(k);
  if (!(total > 0)) return;
  // The quantiles from the smallest q up, each found where the sum first reaches it.
  std::vector<size_t> byQ(qs.size());
  for (size_t j = 0; j < byQ.size(); ++j) byQ[j] = j;
  // With the targets ascending, one pass serves them all: next only moves forward while the sum
  // grows.
  std::sort(byQ.begin(), byQ.end(), [&qs](size_t a, size_t b) { return qs[a] < qs[b]; });
  size_t next = 0;
  double sum = 0;
  double last = none;
  for (size_t i = 0; i < order.size() && next < byQ.size();) {
    const double value = values[order[i]];
    // Equal values count together: the sum is checked after the last of them.
    bool weighed = false;
    for (; i < order.size() && values[order[i]] == value; ++i) {
      sum += weight(order[i]);
      weighed = weighed || weight(order[i]) != 0;
    }
    // Without this skip, q = 0 would be met at the first value even if nothing there has weight.
    if (!weighed) continue;
    last = value;
    for (; next < byQ.size() && sum >= qs[byQ[next]] * total; ++next) {
      quantiles[byQ[next]] = value;
    }
  }
  // Targets the sum never reached, such as a q above 1, take the largest value that had weight.
  for (; next < byQ.size(); ++next) quantiles[byQ[next]] = last;
}

double TExtentTools::Along(double x, double y, double degrees, bool yUp) {
  // fmod keeps the sign of its argument, so -90 stays -90 here and becomes 270 below.
  double turned = std::fmod(degrees, 360.0);
  if (turned < 0) turned += 360;
  double sine;
  double cosine;
  // The sine and cosine of a rounded multiple of pi are not exactly 0, which would let the other
  // coordinate leak into the result.
  if (turned == 0 || turned == 90 || turned == 180 || turned == 270) {
    static const double kSines[] = {0, 1, 0, -1};
    static const double kCosines[] = {1, 0, -1, 0};
    const int quarter = static_cast<int>(turned / 90);
    sine = kSines[quarter];
    cosine = kCosines[quarter];
  } else {
    const double radians = turned * 3.14159265358979323846 / 180;
    sine = std::sin(radians);
    cosine = std::cos(radians);
  }
  return yUp ? x * sine + y * cosine : x * sine - y * cosine;
}

// Weights pair with coordinates by patch index, so the grid's points and the entries of its rows
// must run in the same order.
TExtentTools::QuantileSeries TExtentTools::Quantiles(const TYearGrid& grid,
                                                     const std::vector<double>& qs,
                                                     double occupiedAbove, const double* along,
                                                     bool yUp) {
  std::vector<double> xs, ys, positions;
  for (const TPoint& point : grid.Points()) {
    xs.push_back(point.X());
    ys.push_back(point.Y());
    if (along != nullptr) positions.push_back(Along(point.X(), point.Y(), *along, yUp));
  }
  const std::vector<size_t> byX = AscendingOrder(xs);
  const std::vector<size_t> byY = AscendingOrder(ys);
  // Without a bearing, positions is empty and so is this order; neither is used later.
  const std::vector<size_t> byAlong = AscendingOrder(positions);
  QuantileSeries series;
  for (size_t i = 0; i < qs.size(); ++i) {
    series.xy.push_back(std::make_unique<TCentroids>("quantile"));
    if (along != nullptr) series.alongBearing.push_back(std::make_unique<TCentroids>("along"));
  }
  std::vector<double> weights(grid.NumPatches()), atX, atY, atAlong;
  const std::vector<long>& years = grid.Years();
  for (size_t y = 0; y < years.size(); ++y) {
    const double* populations = grid.Row(y);
    // A patch that is not occupied this year weighs nothing.
    for (size_t k = 0; k < weights.size(); ++k) {
      weights[k] = !std::isnan(populations[k]) && TPatch::IsOccupying(populations[k], occupiedAbove)
                       ? populations[k]
                       : 0;
    }
    WeightedQuantiles(xs, byX, weights, qs, atX);
    if (atX.empty() || std::isnan(atX[0])) continue;  // no population this year
    WeightedQuantiles(ys, byY, weights, qs, atY);
    if (along != nullptr) WeightedQuantiles(positions, byAlong, weights, qs, atAlong);
    for (size_t i = 0; i < qs.size(); ++i) {
      series.xy[i]->SetCoords(years[y], TPoint(atX[i], atY[i]));
      // A position along the bearing is a single number, so it is stored as x and y is a plain 0.
      if (along != nullptr) series.alongBearing[i]->SetCoords(years[y], TPoint(atAlong[i], 0));
    }
  }
  return series;
}

}  // namespace ternwick
