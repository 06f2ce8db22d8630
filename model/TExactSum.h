#pragma once

#include <array>
#include <cstddef>

namespace ternwick {

// A running sum of doubles rounded once, at the end: the exact sum of every value added,
// correctly rounded to the nearest double (ties to even), as Python's math.fsum gives it.
// A sum of decimals then prints as the decimal a reader expects, and it does not depend on
// the order of the values. Holds its partial sums inline (non-overlapping doubles, at most
// about 40), so it never allocates. An infinite or NaN value, or a sum past the largest
// double, makes the value what plain addition gives: infinite or NaN.
class TExactSum {
 public:
  void Add(double value);
  double Value() const;

  // The correctly rounded sum of `values[0..count)`.
  static double Of(const double* values, size_t count);

 private:
  static constexpr size_t kMost = 48;
  std::array<double, kMost> partials_{};
  size_t count_ = 0;
  double special_ = 0;  // the plain sum of the values that are not finite, or overflow
  bool hasSpecial_ = false;
};

}  // namespace ternwick
