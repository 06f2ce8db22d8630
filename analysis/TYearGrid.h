#pragma once

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "model/TPatches.h"
#include "model/TPoint.h"

namespace ternwick {

// Every patch's population year by year, year-major: one pass over a collection's
// patches that every yearly measure then reads row by row, with no search for a year.
// Rows are the years of YearsOf (TCentroidTools::MakeYearList), columns the patches in name
// order. The grid holds copies, so it outlives the patches it was made from.
class TYearGrid {
 public:
  // Throws std::invalid_argument for a null collection, and std::runtime_error as
  // YearsOf does for a span of years too long to list.
  explicit TYearGrid(const TPatches* patches);

  // Every year from the smallest first year to the largest last year over all patches,
  // ascending (TCentroidTools::MakeYearList). Throws std::runtime_error when the span
  // holds more than kMaxYearSpan years, far more than any model simulates.
  static constexpr long kMaxYearSpan = 10000000;
  static std::vector<long> YearsOf(const TPatches* patches);

  const std::vector<long>& Years() const { return years_; }
  size_t NumPatches() const { return points_.size(); }
  // The patches' points in name order.
  const std::vector<TPoint>& Points() const { return points_; }

  // The populations of row `k` (below Years().size()), one a patch in name order; NaN
  // where the patch holds none for that year.
  const double* Row(size_t k) const { return values_.get() + k * points_.size(); }

  // The sum of the populations held in row `k`, rounded once (TExactSum).
  double Total(size_t k) const { return totals_[k]; }

  // True when patch `p` holds a population in row `k`, NaN ones included.
  bool Has(size_t k, size_t p) const {
    return present_.empty() ? !std::isnan(values_[k * points_.size() + p])
                            : present_[k * points_.size() + p] != 0;
  }

 private:
  std::vector<long> years_;
  std::vector<TPoint> points_;
  // Every cell is written once, so the cells are never cleared first; a large grid asks
  // the system for huge pages, which spares it thousands of page faults.
  struct Release {
    void operator()(double* values) const;
  };
  std::unique_ptr<double[], Release> values_;
  // Which cells hold a population; kept only when some population is itself NaN, since
  // otherwise NaN alone marks a missing one.
  std::vector<char> present_;
  std::vector<double> totals_;  // one a row
};

}  // namespace ternwick
