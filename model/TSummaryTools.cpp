/*
 * Computes the mean, the sample standard deviation and quantiles, with sums taken through
 * TExactSum. Quantile relies on the caller to sort the values.
 */
#include "model/TSummaryTools.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "model/TExactSum.h"

namespace ternwick {

double TSummaryTools::Mean(const std::vector<double>& values) {
  if (values.empty()) return std::nan("");
  return TExactSum::Of(values.data(), values.size()) / static_cast<double>(values.size());
}

double TSummaryTools::SampleSd(const std::vector<double>& values) {
  if (values.size() < 2) return std::nan("");
  const double mean = Mean(values);
  TExactSum squares;
  for (const double value : values) squares.Add((value - mean) * (value - mean));
  return std::sqrt(squares.Value() / static_cast<double>(values.size() - 1));
}

double TSummaryTools::Quantile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) throw std::invalid_argument("TSummaryTools::Quantile: no values");
  // Written as a negated range so that a NaN `p` is refused too.
  if (!(p >= 0 && p <= 1)) throw std::invalid_argument("TSummaryTools::Quantile: p outside 0 to 1");
  // For 1, 2, 3, 4 and p = 0.25, h is 0.75, and the result lies three quarters of the way from 1
  // to 2, at 1.75.
  const double h = static_cast<double>(sorted.size() - 1) * p;
  const size_t low = static_cast<size_t>(std::floor(h));
  // At p = 1 there is no next value, so the last one serves as both ends.
  const size_t high = std::min(low + 1, sorted.size() - 1);
  return sorted[low] + (h - static_cast<double>(low)) * (sorted[high] - sorted[low]);
}

}  // namespace ternwick
