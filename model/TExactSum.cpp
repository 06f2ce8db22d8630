#include "model/TExactSum.h"

#include <utility>

namespace ternwick {

void TExactSum::AddPartial(std::array<double, 48>& partials, size_t& count, double value) {
  size_t kept = 0;
  for (size_t k = 0; k < count; ++k) {
    double other = partials[k];
    if (std::fabs(value) < std::fabs(other)) std::swap(value, other);
    const double high = value + other;
    const double low = other - (high - value);
    if (low != 0) partials[kept++] = low;
    value = high;
  }
  count = kept;
  if (value != 0 && count < partials.size()) partials[count++] = value;
}

void TExactSum::AddRest(double value, double rest, double sum) {
  if (!std::isfinite(value)) {
    special_ += value;
    hasSpecial_ = true;
    return;
  }
  if (!std::isfinite(sum)) {
    overflow_ = true;
    return;
  }
  AddPartial(partials_, count_, rest);
}

double TExactSum::Value() const {
  if (hasSpecial_) return special_;
  if (overflow_ || !std::isfinite(high_)) return high_;
  // The exact sum: the partials, the low and the high double, as one list of
  // non-overlapping partials in increasing magnitude.
  std::array<double, kMost> partials = partials_;
  size_t count = count_;
  AddPartial(partials, count, low_);
  AddPartial(partials, count, high_);
  if (count == 0) return 0.0;
  // From the largest partial down, until a step is inexact; then round half to even by
  // the sign of the next partial (as math.fsum).
  size_t n = count - 1;
  double high = partials[n];
  double low = 0;
  while (n > 0) {
    const double x = high;
    const double y = partials[--n];
    high = x + y;
    low = y - (high - x);
    if (low != 0) break;
  }
  if (n > 0 && ((low < 0 && partials[n - 1] < 0) || (low > 0 && partials[n - 1] > 0))) {
    const double y = low * 2;
    const double x = high + y;
    if (y == x - high) high = x;
  }
  return high;
}

double TExactSum::Of(const double* values, size_t count) {
  TExactSum sum;
  for (size_t k = 0; k < count; ++k) sum.Add(values[k]);
  return sum.Value();
}

}  // namespace ternwick
