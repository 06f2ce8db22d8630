/*
 * Checks that TExactSum::Of gives the exact sum of its doubles, rounded once, so that small terms
 * survive cancellation and the order of the values changes nothing. One test compares chosen sums
 * by exact equality, the other sums the same values in many orders.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "model/TExactSum.h"

using namespace ternwick;

namespace {

TEST(TExactSumTest, RoundsTheExactSumOnceAsFsumDoes) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::vector<double> values;
    double sum;
  };
  const Case cases[] = {
      {"none", {}, 0},
      {"ten tenths", std::vector<double>(10, 0.1), 1.0},
      {"cancelled", {1e100, 1.0, -1e100}, 1.0},
      {"decimals of a yearly total", {4272.34, 4272.35, 4272.34}, 12817.03},
      {"two decimals whose exact sum rounds up", {0.1, 0.2}, 0.30000000000000004},
      // Ties and near-ties in the last place (CPython's own cases for fsum).
      {"below a tie", {0x1p53, -0.5, -0x1p-54}, 0x1p53 - 1},
      {"above a tie", {0x1p53, 1.0, 0x1p-100}, 0x1p53 + 2},
      {"a tie to even", {0x1p53, 1.0}, 0x1p53},
      {"infinite", {inf, 1.0}, inf},
      {"past the largest double", {1.7e308, 1.7e308}, inf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TExactSum::Of(c.values.data(), c.values.size()), c.sum);
  }
  // Infinities of both signs have no sum. NaN is unequal to itself, so this case cannot stand in
  // the table above.
  const double nan[] = {inf, -inf, 1.0};
  EXPECT_TRUE(std::isnan(TExactSum::Of(nan, 3)));
}

TEST(TExactSumTest, TheOrderOfTheValuesDoesNotMatter) {
  std::vector<double> values = {1e16, 3.3, -1e16, 0.07, 123456.789, 1e-8, -7.25, 2.5e15};
  // next_permutation starts from the sorted order. The cap of 5000 is below 7! = 5040, so -1e16
  // stays first throughout.
  std::sort(values.begin(), values.end());
  const double first = TExactSum::Of(values.data(), values.size());
  int orders = 0;
  do {
    ASSERT_EQ(TExactSum::Of(values.data(), values.size()), first);
    ++orders;
  } while (std::next_permutation(values.begin(), values.end()) && orders < 5000);
}

}  // namespace
