#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestModels.h"
#include "analysis/TTurnover.h"

using namespace ternwick;
using testmodels::Same;

namespace {

// Colonised and lost against the year before; Jaccard and Schoener against the first.
TEST(TTurnoverTest, AgainstTheYearBeforeAndTheFirst) {
  const double nan = std::nan("");
  const std::vector<std::vector<double>> years = {
      {10, 20, nan, 0}, {0, 5, 5, nan}, {0, 0, 0, 0}, {30, 0, 10, 0}};
  struct Want {
    bool first;
    long colonised, lost;
    double jaccard, schoener;
  };
  const Want wants[] = {
      {true, 0, 0, nan, nan},
      // {b, c} after {a, b}: c colonised, a lost; {b} of {a, b, c}; shares 0,.5,.5 vs 1/3,2/3,0
      {false, 1, 1, 1.0 / 3, 1 - 0.5 * (1.0 / 3 + 1.0 / 6 + 0.5)},
      {false, 0, 2, 0, nan},
      // {a, c} after none; {a} of {a, b, c}; shares .75, 0, .25 vs 1/3, 2/3, 0
      {false, 2, 0, 1.0 / 3, 1 - 0.5 * (0.75 - 1.0 / 3 + 2.0 / 3 + 0.25)},
  };
  TTurnover turnover;
  std::vector<char> occupied;
  std::vector<double> shares;
  for (size_t k = 0; k < years.size(); ++k) {
    SCOPED_TRACE(k);
    TTurnover::Occupancy(years[k].data(), years[k].size(), 0, occupied);
    TTurnover::Shares(years[k].data(), years[k].size(), shares);
    const TTurnover::Year year = turnover.Next(occupied, shares);
    EXPECT_EQ(year.first, wants[k].first);
    if (year.first) continue;
    EXPECT_EQ(year.colonised, wants[k].colonised);
    EXPECT_EQ(year.lost, wants[k].lost);
    EXPECT_TRUE(Same(year.jaccardFirst, wants[k].jaccard)) << year.jaccardFirst;
    EXPECT_TRUE(Same(year.schoenerFirst, wants[k].schoener)) << year.schoenerFirst;
  }
}

}  // namespace
