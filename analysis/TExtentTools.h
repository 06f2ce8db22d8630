#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "analysis/TCentroids.h"
#include "analysis/TYearGrid.h"
#include "model/TPoint.h"

namespace ternwick {

// The measures of a range's extent and spread that threat assessments and range-shift
// studies use: the area of occupancy on a grid, abundance-weighted quantiles of a
// coordinate, positions along a compass bearing, and the similarity of two years'
// occupancy. Pure functions of what they are given.
class TExtentTools {
 public:
  // The number of distinct grid cells of side `cell` holding one of `points`, the grid
  // shifted by (shiftX, shiftY): a point (x, y) lies in cell (floor((x - shiftX) / cell),
  // floor((y - shiftY) / cell)). Points that are not finite are passed over. Throws
  // std::invalid_argument for a cell that is not above 0.
  static long CellsHolding(const std::vector<TPoint>& points, double cell, double shiftX = 0,
                           double shiftY = 0);

  // The smallest count of CellsHolding over the 16 grids shifted by (i * cell / 4,
  // j * cell / 4) for i, j from 0 to 3.
  static long FewestCellsHolding(const std::vector<TPoint>& points, double cell);

  // The weighted q-quantile of `values`: the smallest value v such that the summed
  // weight of the values at or below v is at least q times the summed weight (values
  // summed in ascending order, equal values together). NaN when the summed weight is
  // not above 0. `values` and `weights` pair up by position; pairs that are not finite
  // are passed over.
  static double WeightedQuantile(const std::vector<double>& values,
                                 const std::vector<double>& weights, double q);

  // The positions of the finite `values` in ascending order of value (equal values in
  // the order given): sorted once, it serves every year of values that never move.
  static std::vector<size_t> AscendingOrder(const std::vector<double>& values);
  // WeightedQuantile of `values` in their AscendingOrder `order`.
  static double WeightedQuantile(const std::vector<double>& values,
                                 const std::vector<size_t>& order,
                                 const std::vector<double>& weights, double q);
  // The same for each of `qs` at once (one pass over the values), into `quantiles`.
  static void WeightedQuantiles(const std::vector<double>& values, const std::vector<size_t>& order,
                                const std::vector<double>& weights, const std::vector<double>& qs,
                                std::vector<double>& quantiles);

  // The position of (x, y) along the compass bearing `degrees` (clockwise from the top
  // of the map as drawn): x sin(b) - y cos(b) on a map whose y grows downward, x sin(b) +
  // y cos(b) with `yUp`. Multiples of 90 degrees use exact sines and cosines, so a
  // bearing of 90 gives x itself.
  static double Along(double x, double y, double degrees, bool yUp);

  // The population-weighted quantiles of the occupied patches' positions, year by year:
  // per quantile q of `qs`, a series whose point of a year is the q-quantile of x and of
  // y (`xy`), and, with `along` (a bearing in degrees, Along), a series whose x is the
  // q-quantile of the position along it (`alongBearing`). A patch weighs its population
  // when it is above `occupiedAbove`, else nothing; a year without population has no
  // point. The patches never move, so each coordinate is sorted once.
  struct QuantileSeries {
    std::vector<std::unique_ptr<TCentroids>> xy;
    std::vector<std::unique_ptr<TCentroids>> alongBearing;
  };
  static QuantileSeries Quantiles(const TYearGrid& grid, const std::vector<double>& qs,
                                  double occupiedAbove, const double* along, bool yUp);
};

}  // namespace ternwick
