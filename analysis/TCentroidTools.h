#pragma once

#include <string>
#include <vector>

#include "analysis/TCentroids.h"
#include "analysis/TYearGrid.h"
#include "model/TPatches.h"
#include "model/TPoint.h"

namespace ternwick {

// The range analysis toolkit: static operations over patch collections and centroid
// series. Every operation reads its arguments (borrowed) without changing them, walks
// a collection in name order, and hands what it returns as a pointer, or as a list of
// pointers, to the caller. Series it creates have the empty name "". A failure is a
// std::runtime_error; whatever the operation had built by then is released. A null
// collection or series throws std::invalid_argument naming the parameter.
// The axis along which range edges are taken.
enum class Axis { X, Y };

class TCentroidTools {
 public:
  // The axis a character names: 'X' is X; 'Y', 'y' and also lower-case 'x' are Y (a
  // lower-case x has always meant y here, and callers rely on it). Any other character
  // throws std::invalid_argument naming it.
  static Axis AxisOf(char axis);

  // --- Years, sums and points ---------------------------------------------------

  // Every year from the smallest first year to the largest last year over all patches,
  // ascending, whether or not a patch holds a population in it. Patches without years
  // take no part; a collection without patches or without years gives an empty list.
  // Throws std::runtime_error when the span holds more than kMaxYearSpan years, far
  // more than any model simulates.
  static constexpr long kMaxYearSpan = TYearGrid::kMaxYearSpan;
  static std::vector<long> MakeYearList(const TPatches* patches);

  // Sum of the populations recorded for `year`, zero and negative ones included; 0 for
  // an empty collection or a year no patch records; NaN when a recorded value is NaN.
  static double SumPopulations(const TPatches* patches, long year);

  // A new point at each patch whose population in `year` is greater than 0 (NaN is
  // not), in name order; empty when no patch is occupied. Caller owns every point.
  static std::vector<TPoint*> GetNonzeroPoints(const TPatches* patches, long year);

  // The same points as values, for callers that need no pointers; with `threshold`,
  // the patches whose population is above it.
  static std::vector<TPoint> GetOccupiedPoints(const TPatches* patches, long year,
                                               double threshold = 0);

  // A new collection, with the source's resolution, holding a full copy of every patch
  // that has `n` adjacent recorded years (adjacent in its own year list, not in the
  // calendar) whose populations are all not equal to 0 (negative and NaN values count
  // as nonzero). n = 0 keeps every patch, a negative n none, and an n above a patch's
  // number of recorded years drops that patch. Caller owns the collection.
  static TPatches* CleanPatches(const TPatches* patches, long n);
  // The rule of CleanPatches for one patch's `count` populations in year order: true
  // when `n` adjacent ones are all not equal to 0; always for n = 0, never for a negative
  // n or one above `count`.
  static bool HasNonzeroRun(const double* populations, size_t count, long n);

  // --- Centroids ------------------------------------------------------------------

  // New point: the mean location of the patches whose population in `year` is greater
  // than 0. (NaN, NaN) when there is none. Caller owns it.
  static TPoint* Means(const TPatches* patches, long year);

  // New series: Means for every year of MakeYearList (an empty list gives an empty
  // series). Caller owns it.
  static TCentroids* Means(const TPatches* patches);

  // The same series over the patches whose population is above `threshold` (Means is
  // MeansAbove(patches, 0)). Caller owns it.
  static TCentroids* MeansAbove(const TPatches* patches, double threshold);

  // New point: the mean location of the patches that record `year`, each weighted by
  // its population (zero adds nothing, a negative value is a negative weight).
  // (NaN, NaN) when the weights sum to 0; weights that cancel give an infinity or NaN.
  static TPoint* WeightedMeans(const TPatches* patches, long year);

  // New series: WeightedMeans for every year of MakeYearList. Caller owns it.
  static TCentroids* WeightedMeans(const TPatches* patches);

  // --- Range edges ------------------------------------------------------------------

  // The names ordered by x or y, ascending, as a selection sort over name order orders
  // them: among equal coordinates the first found is swapped forward, so the order of
  // ties is fixed but not stable, and a NaN coordinate stays where it is. O(n log n).
  // The character form reads `axis` with AxisOf.
  static std::vector<std::string> SortOnOrdinate(const TPatches* patches, Axis axis);
  static std::vector<std::string> SortOnOrdinate(const TPatches* patches, char axis);

  // New collection (resolution 1.0) holding, for `year`, the patches gathered along
  // `order` from its first name (fromStart) or its last until they hold `proportion`
  // of the year's total population. Each gathered patch is a copy with that one year;
  // the patch that crosses the target keeps only the remainder needed. Patches that do
  // not record the year are passed over. The walk stops at the end of `order` even when
  // the target is not reached, and returns what it gathered; a target of 0 or less, or
  // NaN, gives an empty collection. Caller owns it. Throws "Patch does not exist" for a
  // name of `order` that the collection does not hold.
  static TPatches* GetSubpopulation(const TPatches* patches, std::vector<std::string> order,
                                    double proportion, long year, bool fromStart);

  // New series: for every year of MakeYearList, Means (or WeightedMeans) of that year's
  // subpopulation along SortOnOrdinate(axis). A year with an empty subpopulation gives
  // (NaN, NaN). Caller owns it.
  static TCentroids* GetSubpopulationMeans(const TPatches* patches, double proportion, Axis axis,
                                           bool fromStart);
  static TCentroids* GetSubpopulationMeans(const TPatches* patches, double proportion, char axis,
                                           bool fromStart);
  static TCentroids* GetSubpopulationWeightedMeans(const TPatches* patches, double proportion,
                                                   Axis axis, bool fromStart);
  static TCentroids* GetSubpopulationWeightedMeans(const TPatches* patches, double proportion,
                                                   char axis, bool fromStart);

  // --- Smoothing ----------------------------------------------------------------------
  // Windows run over consecutive entries of the series' year list, whatever calendar
  // gaps lie between them. Each new series is owned by the caller. A window length
  // below 1 throws std::runtime_error("Window length must be at least 1"); a window
  // longer than the input gives an empty result.

  // Running median of each window of `n` points, x and y sorted apart: the value at
  // position n / 2 of the sorted window (the middle one for odd n, the upper middle
  // for even n), stored under the window's year at offset (n - 1) / 2. NaN values sort
  // after every number.
  static TCentroids* MedianSmoothing(const TCentroids* series, long n);

  // Exponential smoothing seeded with the first point: each year gets
  // (raw - previous) * alpha + previous. An empty series gives an empty series.
  static TCentroids* ExponentialSmoothing(const TCentroids* series, double alpha);

  // Mean of each window of `n` points, stored under the year at offset (n - 1) / 2.
  static TCentroids* MovingAverage(const TCentroids* series, long n);

  // Mean of each window of `n` values; entry i is the window starting at i.
  static std::vector<double> MovingAverageSmoothing(std::vector<double> values, long n);

  // Exponential smoothing of a list seeded with its first value; empty stays empty.
  static std::vector<double> ExponentialSmoothing(std::vector<double> values, double alpha);

  // --- Shifts -------------------------------------------------------------------------
  // Points are looked up by year; a missing one throws
  // std::runtime_error("Year does not exist."). Positions index a series' year list.
  // Divisions are not guarded: a zero divisor gives an infinity or NaN. Each new
  // series is owned by the caller.

  // Reference minus current: for B's years from position k on, A[t(r)] - B[t], where
  // t(r) is B's year at r = k - 1 (r = 0 when k = 0). Throws
  // std::runtime_error("Position is outside the series") when k < 0, k > B's number of
  // years, or B is empty; k equal to that number gives an empty series.
  static TCentroids* GetDiffInitial(const TCentroids* a, const TCentroids* b, long k);

  // Per cent change of |GetDiffInitial(a, b, k)| against its first year, per axis:
  // |(|d| - |d0|)| / |d0| * 100. An empty difference series gives an empty series.
  static TCentroids* GetPropInitialRangeCoordShifts(const TCentroids* a, const TCentroids* b,
                                                    long k);

  // First minus second: A[t] - B[t] for every year of A; years only B has are ignored.
  static TCentroids* GetDiffs(const TCentroids* a, const TCentroids* b);

  // Current minus previous calendar year: C[t] - C[t - 1] for C's years from the
  // second on. A gap in C's years throws; an empty or one-year series gives an empty
  // series.
  static TCentroids* GetYearlyRangeCoordShifts(const TCentroids* c);

  // B's yearly shift as a per cent of A - B, signs kept: for B's years from the second
  // on, (B[t] - B[t - 1]) / (A[t] - B[t]) * 100.
  static TCentroids* GetPropYearlyRangeCoordShifts(const TCentroids* a, const TCentroids* b);

  // Reference minus current: C[t(k)] - C[t] for C's years from position k on. Throws
  // std::runtime_error("Position is outside the series") unless 0 <= k < N.
  static TCentroids* GetRangeCoordShifts(const TCentroids* c, long k);

  // --- Minimum convex polygons --------------------------------------------------------

  // Area of the convex hull around the patches occupied (population above 0) in
  // `year`, in squared map units; 0 for fewer than three corners. The resolution is not
  // applied.
  static double GetMCPArea(const TPatches* patches, long year);

  // GetMCPArea for every entry of MakeYearList, in its order; with `threshold`, around
  // the patches whose population is above it.
  static std::vector<double> GetMCPAreas(const TPatches* patches, double threshold = 0);

  // --- Over a year grid ---------------------------------------------------------------
  // The same measures over a collection's year grid, for callers that take several of
  // them: each reads the grid's rows instead of searching every patch for every year,
  // and gives exactly what its collection form gives. The collection forms make a grid
  // and call these.

  // SumPopulations of the grid's row `row` (below its number of years).
  static double SumPopulations(const TYearGrid& grid, size_t row);
  static TCentroids* MeansAbove(const TYearGrid& grid, double threshold);
  static TCentroids* WeightedMeans(const TYearGrid& grid);
  static TCentroids* GetSubpopulationWeightedMeans(const TYearGrid& grid, double proportion,
                                                   Axis axis, bool fromStart);
  static std::vector<double> GetMCPAreas(const TYearGrid& grid, double threshold = 0);
};

}  // namespace ternwick
