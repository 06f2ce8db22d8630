#pragma once

#include <vector>

namespace ternwick {

// Summaries of a sample of numbers, as R computes them: the one place for the mean,
// the sample standard deviation and the quantiles that the tables report.
class TSummaryTools {
 public:
  // The mean of `values`, their sum rounded once (TExactSum); NaN for none.
  static double Mean(const std::vector<double>& values);

  // The sample standard deviation (divisor n - 1) of `values`, about Mean(values); NaN
  // for fewer than two values. R's sd().
  static double SampleSd(const std::vector<double>& values);

  // The value at probability `p` (0 to 1) of `sorted` (ascending, not empty) by R's
  // type 7, the default of quantile(): the points (k / (n - 1), x[k]) joined by straight
  // lines. Throws std::invalid_argument for an empty sample or `p` outside 0 to 1.
  static double Quantile(const std::vector<double>& sorted, double p);
};

}  // namespace ternwick
