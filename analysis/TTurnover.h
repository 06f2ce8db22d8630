#pragma once

#include <cstddef>
#include <vector>

namespace ternwick {

// The turnover of a range, year by year: which patches are occupied, the patches
// colonised and lost since the year before, and the similarity to the first year of the
// patches occupied (Jaccard) and of each patch's share of the total (Schoener).
class TTurnover {
 public:
  // One year against the year before and the first year; the first year has none
  // (`first`), and a similarity without patches or population to compare is NaN.
  struct Year {
    bool first;
    long colonised, lost;
    double jaccardFirst, schoenerFirst;
  };

  // Which of a year's `count` populations are occupied: a population (not NaN) above
  // `threshold`.
  static void Occupancy(const double* populations, size_t count, double threshold,
                        std::vector<char>& occupied);
  // Each population's share of the year's total (NaN counts as 0); empty when the total
  // is 0 or NaN.
  static void Shares(const double* populations, size_t count, std::vector<double>& shares);

  // The turnover of the next year (years in order), given its occupancy and shares.
  Year Next(const std::vector<char>& occupied, const std::vector<double>& shares);

 private:
  bool started_ = false;
  std::vector<char> before_, firstOccupied_;
  std::vector<double> firstShares_;
};

}  // namespace ternwick
