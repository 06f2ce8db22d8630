#include <gtest/gtest.h>

#include <cmath>

#include "analysis/TRiskTools.h"

using namespace ternwick;

namespace {

TModelResults FourReplications() {
  TModelResults results;
  results.replications = "4";
  results.timeSteps = 5;
  // Each column sorted on its own, as the file writes them.
  results.minimum = {0, 10, 20, 30};
  results.maximum = {40, 50, 60, 80};
  results.terminal = {0, 5, 25, 70};
  results.crossingStep = 2;
  results.extinctionCrossings = {1, 0, 2};
  results.explosionCrossings = {0, 1, 0};
  return results;
}

// The minimum and terminal count at or below the threshold, as the files' own crossing
// counts do (a terminal of exactly 25 counts at 25); the maximum strictly above.
TEST(TRiskToolsTest, RiskCurvesCountAtOrBelowAndStrictlyAbove) {
  const TModelResults results = FourReplications();
  const std::vector<double> thresholds = TRiskTools::DefaultThresholds(results);
  ASSERT_EQ(thresholds.size(), 101u);
  EXPECT_EQ(thresholds[0], 0);
  EXPECT_EQ(thresholds[25], 20);  // 25 * 80 / 100
  EXPECT_EQ(thresholds[100], 80);
  struct Case {
    double threshold, interval, terminal, explosion;
  };
  const Case cases[] = {
      {0, 0.25, 0.25, 1}, {10, 0.5, 0.5, 1}, {25, 0.75, 0.75, 1}, {60, 1, 0.75, 0.25},
      {80, 1, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threshold);
    const TRiskTools::RiskPoint point = TRiskTools::RiskCurves(results, {c.threshold})[0];
    EXPECT_EQ(point.intervalExtinction, c.interval);
    EXPECT_EQ(point.terminalExtinction, c.terminal);
    EXPECT_EQ(point.intervalExplosion, c.explosion);
  }
  // Without replication lines: no default thresholds, NaN shares at given ones.
  const TModelResults none;
  EXPECT_TRUE(TRiskTools::DefaultThresholds(none).empty());
  EXPECT_TRUE(std::isnan(TRiskTools::RiskCurves(none, {5})[0].intervalExtinction));
}

TEST(TRiskToolsTest, CrossingsRunInStepsCappedAtTheLastYear) {
  const TModelResults results = FourReplications();
  const std::vector<TRiskTools::Crossing> lines = TRiskTools::Crossings(results, 2000);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].yearFrom, 2000);
  EXPECT_EQ(lines[0].yearTo, 2001);
  EXPECT_EQ(lines[2].yearFrom, 2004);
  EXPECT_EQ(lines[2].yearTo, 2004);  // five time steps: the last line holds one
  EXPECT_EQ(lines[0].extinction, 0.25);
  EXPECT_EQ(lines[1].explosionCumulative, 0.25);
  EXPECT_EQ(lines[2].extinctionCumulative, 0.75);
  EXPECT_EQ(TRiskTools::QuasiExtinctionRisk(lines), 0.75);
  long median = 0;
  ASSERT_TRUE(TRiskTools::MedianTimeToQuasiExtinction(lines, median));
  EXPECT_EQ(median, 2004);
  // Without the step, or below half, there is no line or no median.
  TModelResults unstepped = results;
  unstepped.crossingStep = 0;
  EXPECT_TRUE(TRiskTools::Crossings(unstepped, 2000).empty());
  EXPECT_TRUE(std::isnan(TRiskTools::QuasiExtinctionRisk({})));
  std::vector<TRiskTools::Crossing> low = lines;
  low.pop_back();
  EXPECT_FALSE(TRiskTools::MedianTimeToQuasiExtinction(low, median));
}

// Shares are counts over counts, divided once: a running share of 10 of 20 replications
// is exactly 0.5, so the median is found there, and a share never passes 1.
TEST(TRiskToolsTest, SharesAreCountsDividedOnce) {
  TModelResults results;
  results.replications = "20";
  results.timeSteps = 10;
  results.crossingStep = 1;
  results.extinctionCrossings = {1, 1, 2, 1, 1, 1, 2, 1, 0, 0};
  results.explosionCrossings.assign(10, 0);
  const std::vector<TRiskTools::Crossing> lines = TRiskTools::Crossings(results, 1);
  EXPECT_EQ(lines[7].extinctionCumulative, 0.5);
  long median = 0;
  ASSERT_TRUE(TRiskTools::MedianTimeToQuasiExtinction(lines, median));
  EXPECT_EQ(median, 8);
  // Ten lines of 0.1 of the replications each sum to exactly 1.
  results.extinctionCrossings.assign(10, 2);
  EXPECT_EQ(TRiskTools::QuasiExtinctionRisk(TRiskTools::Crossings(results, 1)), 1);
}

// The default thresholds do not overflow at a largest maximum near the largest double.
TEST(TRiskToolsTest, DefaultThresholdsOfHugeMaxima) {
  TModelResults results;
  results.maximum = {1e308};
  const std::vector<double> thresholds = TRiskTools::DefaultThresholds(results);
  EXPECT_EQ(thresholds[100], 1e308);
  EXPECT_DOUBLE_EQ(thresholds[50], 5e307);
  for (const double threshold : thresholds) EXPECT_TRUE(std::isfinite(threshold));
}

}  // namespace
