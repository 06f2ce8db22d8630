#include <gtest/gtest.h>

#include "pictures/TRiskPanels.h"

using namespace ternwick;

namespace {

// Ten replications whose minima reach 16 at most, of a largest maximum of 100: the
// default thresholds run to 100, the curve stops changing past 16.
TModelResults TenReplications() {
  TModelResults results;
  results.replications = "10";
  results.timeSteps = 4;
  for (int k = 0; k < 10; ++k) {
    results.minimum.push_back(k * 16.0 / 9);
    results.maximum.push_back(k == 9 ? 100 : 50);
    results.terminal.push_back(20);
  }
  results.crossingStep = 2;
  results.extinctionCrossings = {0, 0};
  results.explosionCrossings = {0, 0};
  return results;
}

TEST(TRiskPanelsTest, TheCurveEndsALittlePastItsLastChange) {
  const TRiskPanels panels = TRiskPanels::Of(TenReplications(), 2000);
  // The share reaches 1 at threshold 16 (the 17th of 0, 1, ... 100), where the largest
  // minimum lies; five more follow.
  ASSERT_EQ(panels.shares.size(), 22u);
  EXPECT_EQ(panels.thresholds.back(), 21);
  EXPECT_EQ(panels.shares[16], 1);
  EXPECT_LT(panels.shares[15], 1);
}

TEST(TRiskPanelsTest, CrossingsAreShownWhenAnyReplicationCrossesEvenAtThresholdZero) {
  TModelResults results = TenReplications();
  results.quasiExtinctionThreshold = 0;
  EXPECT_FALSE(TRiskPanels::Of(results, 2000).HasCrossings());
  results.extinctionCrossings = {0, 3};
  const TRiskPanels crossed = TRiskPanels::Of(results, 2000);
  ASSERT_TRUE(crossed.HasCrossings());
  EXPECT_EQ(crossed.crossingShares.back(), 0.3);
  results.extinctionCrossings = {0, 0};
  results.quasiExtinctionThreshold = 5;
  EXPECT_TRUE(TRiskPanels::Of(results, 2000).HasCrossings());
}

}  // namespace
