#include "model/TExactSum.h"

#include <cmath>
#include <utility>

namespace ternwick {

void TExactSum::Add(double value) {
  if (!std::isfinite(value)) {
    special_ += value;
    hasSpecial_ = true;
    return;
  }
  // Shewchuk's addition: `value` runs through the partials, leaving the exact low part
  // of each step behind, so that the partials always sum to the exact total.
  size_t kept = 0;
  for (size_t k = 0; k < count_; ++k) {
    double other = partials_[k];
    if (std::fabs(value) < std::fabs(other)) std::swap(value, other);
    const double high = value + other;
    const double low = other - (high - value);
    if (low != 0) partials_[kept++] = low;
    value = high;
  }
  if (!std::isfinite(value)) {  // the partial sum passed the largest double
    special_ += value;
    hasSpecial_ = true;
    count_ = kept;
    return;
  }
  if (kept < kMost) partials_[kept++] = value;
  count_ = kept;
}

double TExactSum::Value() const {
  if (hasSpecial_) return special_;
  if (count_ == 0) return 0.0;
  // From the largest partial down, until a step is inexact; then round half to even by
  // the sign of the next partial.
  size_t n = count_ - 1;
  double high = partials_[n];
  double low = 0;
  while (n > 0) {
    const double x = high;
    const double y = partials_[--n];
    high = x + y;
    low = y - (high - x);
    if (low != 0) break;
  }
  if (n > 0 && ((low < 0 && partials_[n - 1] < 0) || (low > 0 && partials_[n - 1] > 0))) {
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
