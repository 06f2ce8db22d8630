#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace ternwick {

// A running sum of doubles rounded once, at the end: the exact sum of every value added,
// correctly rounded to the nearest double (ties to even), as Python's math.fsum gives it.
// A sum of decimals then prints as the decimal a reader expects, and it does not depend on
// the order of the values. Keeps the exact sum as a pair of doubles (high and low) and, in
// the rare step where the pair cannot hold it, the rest as non-overlapping partials (at
// most about 40), inline: it never allocates. An infinite or NaN value, or a sum past the
// largest double, makes the value what plain addition gives: infinite or NaN.
class TExactSum {
 public:
  // Inline and without branches on the common path: the measures add several values a
  // patch and year.
  void Add(double value) {
    // Two error-free additions: high + value = sum + e exactly, low + e = low' + rest.
    const double sum = high_ + value;
    const double e = TwoSumError(high_, value, sum);
    const double low = low_ + e;
    const double rest = TwoSumError(low_, e, low);
    high_ = sum;
    low_ = low;
    if (rest != 0 || !std::isfinite(sum)) AddRest(value, rest, sum);
  }

  double Value() const;

  // The correctly rounded sum of `values[0..count)`.
  static double Of(const double* values, size_t count);

 private:
  // The rounding error of s = a + b (Knuth's TwoSum): a + b = s + error, exactly.
  static double TwoSumError(double a, double b, double s) {
    const double bVirtual = s - a;
    const double aVirtual = s - bVirtual;
    return (a - aVirtual) + (b - bVirtual);
  }
  // The rare steps: a rest the pair cannot hold goes to the partials; a value that is not
  // finite, or a sum past the largest double, to the plain sum of such.
  void AddRest(double value, double rest, double sum);
  // Adds `value` to the partials exactly (Shewchuk's addition).
  static void AddPartial(std::array<double, 48>& partials, size_t& count, double value);

  static constexpr size_t kMost = 48;
  double high_ = 0;
  double low_ = 0;
  std::array<double, kMost> partials_{};
  size_t count_ = 0;
  double special_ = 0;
  bool hasSpecial_ = false;
  bool overflow_ = false;
};

}  // namespace ternwick
