/*
 * Checks the mean, sample standard deviation and quantiles of one small sample, then the edges: no
 * values, a single value and a probability above 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "model/TSummaryTools.h"

using namespace ternwick;

namespace {

// The values R gives: mean(x), sd(x) and quantile(x, p) (type 7).
TEST(TSummaryToolsTest, MeanSdAndQuantilesAsRGivesThem) {
  const std::vector<double> x = {1, 2, 3, 4, 10};
  EXPECT_EQ(TSummaryTools::Mean(x), 4);
  EXPECT_DOUBLE_EQ(TSummaryTools::SampleSd(x), 3.5355339059327378);
  struct Case {
    double p;
    double want;
  };
  // Type 7 interpolates at position (n - 1) * p: 0.025 gives 0.1, so 1 + 0.1 * 1 = 1.1; 0.975
  // gives 3.9, so 4 + 0.9 * 6 = 9.4.
  for (const Case& c :
       {Case{0, 1}, Case{0.025, 1.1}, Case{0.5, 3}, Case{0.975, 9.4}, Case{1, 10}}) {
    EXPECT_DOUBLE_EQ(TSummaryTools::Quantile(x, c.p), c.want) << c.p;
  }
  EXPECT_EQ(TSummaryTools::Quantile({7}, 0.975), 7);
  EXPECT_TRUE(std::isnan(TSummaryTools::Mean({})));
  EXPECT_TRUE(std::isnan(TSummaryTools::SampleSd({5})));
  EXPECT_THROW(TSummaryTools::Quantile({}, 0.5), std::invalid_argument);
  EXPECT_THROW(TSummaryTools::Quantile(x, 1.5), std::invalid_argument);
}

}  // namespace
