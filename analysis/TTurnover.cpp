/*
 * Turns one year's populations into an occupied flag and a share of the total for each patch, then
 * compares them with the year before and the first year. Occupancy and Shares keep no state and
 * fill the caller's vectors; Next holds the earlier years, so one object follows one run. Its
 * years must come in order, with each patch at the same index throughout.
 */
#include "analysis/TTurnover.h"

#include <cmath>

#include "model/TExactSum.h"
#include "model/TPatch.h"

namespace ternwick {

void TTurnover::Occupancy(const double* populations, size_t count, double threshold,
                          std::vector<char>& occupied) {
  occupied.resize(count);
  for (size_t i = 0; i < count; ++i) {
    occupied[i] = !std::isnan(populations[i]) && TPatch::IsOccupying(populations[i], threshold);
  }
}

void TTurnover::Shares(const double* populations, size_t count, std::vector<double>& shares) {
  shares.resize(count);
  TExactSum sum;
  for (size_t i = 0; i < count; ++i) {
    shares[i] = std::isnan(populations[i]) ? 0 : populations[i];
    sum.Add(shares[i]);
  }
  const double total = sum.Value();
  // NaN compares unequal to 0, so it needs its own test. Next takes the empty vector as nothing to
  // compare.
  if (!(total != 0) || std::isnan(total)) {
    shares.clear();
    return;
  }
  for (double& share : shares) share /= total;
}

TTurnover::Year TTurnover::Next(const std::vector<char>& occupied,
                                const std::vector<double>& shares) {
  const double none = std::nan("");
  Year year{!started_, 0, 0, none, none};
  if (!started_) {
    started_ = true;
    firstOccupied_ = occupied;
    firstShares_ = shares;
  } else {
    long both = 0, either = 0;
    for (size_t i = 0; i < occupied.size(); ++i) {
      // A true flag adds 1. First year {1,1,0} and now {0,1,1} give both = 1 and either = 3, so
      // Jaccard is 1/3.
      year.colonised += occupied[i] && !before_[i];
      year.lost += before_[i] && !occupied[i];
      both += occupied[i] && firstOccupied_[i];
      either += occupied[i] || firstOccupied_[i];
    }
    if (either > 0) year.jaccardFirst = static_cast<double>(both) / static_cast<double>(either);
    if (!shares.empty() && !firstShares_.empty()) {
      double difference = 0;
      for (size_t i = 0; i < shares.size(); ++i)
        difference += std::abs(shares[i] - firstShares_[i]);
      // Shares {0.5, 0.5} against {1, 0} differ by 1 in sum, which gives 0.5.
      year.schoenerFirst = 1 - 0.5 * difference;
    }
  }
  before_ = occupied;
  return year;
}

}  // namespace ternwick
