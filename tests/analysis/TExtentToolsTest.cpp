#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "analysis/TExtentTools.h"

using namespace ternwick;

namespace {

TEST(TExtentToolsTest, CellsHoldTheirLowerAndLeftEdges) {
  // A patch on a cell edge lies in the cell above and to the right of it.
  EXPECT_EQ(TExtentTools::CellsHolding({TPoint(2, 2), TPoint(1.999, 1.999)}, 2), 2);
  EXPECT_EQ(TExtentTools::CellsHolding({TPoint(2, 2), TPoint(3.999, 3.999)}, 2), 1);
  EXPECT_EQ(TExtentTools::CellsHolding({TPoint(-0.5, 0)}, 2), 1);  // cell (-1, 0)
  EXPECT_EQ(TExtentTools::CellsHolding({}, 2), 0);
  // Two patches a cell's width apart straddle an edge on most grids, not on all.
  const std::vector<TPoint> pair = {TPoint(1.5, 0.5), TPoint(2.5, 0.5)};
  EXPECT_EQ(TExtentTools::CellsHolding(pair, 2), 2);
  EXPECT_EQ(TExtentTools::FewestCellsHolding(pair, 2), 1);  // shifted by 1: both in [1, 3)
  EXPECT_THROW(TExtentTools::CellsHolding(pair, 0), std::invalid_argument);
}

TEST(TExtentToolsTest, WeightedQuantilesCountEqualValuesTogether) {
  struct Case {
    const char* name;
    std::vector<double> values, weights;
    double q, want;
  };
  const Case cases[] = {
      {"half at the first value", {1, 2}, {5, 5}, 0.5, 1},
      {"just above half", {1, 2}, {5, 5}, 0.51, 2},
      {"equal coordinates", {3, 1, 3, 3}, {1, 1, 1, 1}, 0.3, 3},
      {"equal coordinates, low q", {3, 1, 3, 3}, {1, 1, 1, 1}, 0.25, 1},
      {"unsorted", {9, 4, 7}, {1, 2, 1}, 0.75, 7},
      {"zero weights pass", {5, 1, 9}, {0, 0, 4}, 0.05, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TExtentTools::WeightedQuantile(c.values, c.weights, c.q), c.want);
  }
  EXPECT_TRUE(std::isnan(TExtentTools::WeightedQuantile({1, 2}, {0, 0}, 0.5)));
  EXPECT_TRUE(std::isnan(TExtentTools::WeightedQuantile({}, {}, 0.5)));
}

// Against a brute force: for every value in turn, the weight at or below it.
TEST(TExtentToolsTest, WeightedQuantilesEqualABruteForce) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> coordinate(0, 20);
  std::uniform_int_distribution<int> weight(0, 50);
  for (int round = 0; round < 300; ++round) {
    std::vector<double> values(static_cast<size_t>(1 + round % 17)), weights(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      values[i] = coordinate(random) / 4.0;
      weights[i] = weight(random);
    }
    double total = 0;
    for (const double w : weights) total += w;
    for (const double q : {0.05, 0.25, 0.5, 0.95}) {
      double want = NAN;
      std::vector<double> candidates = values;
      std::sort(candidates.begin(), candidates.end());
      for (const double v : candidates) {
        double below = 0;
        for (size_t i = 0; i < values.size(); ++i) below += values[i] <= v ? weights[i] : 0;
        if (below >= q * total) {
          want = v;
          break;
        }
      }
      const double got = TExtentTools::WeightedQuantile(values, weights, q);
      if (total > 0) {
        ASSERT_EQ(got, want) << "round " << round << " q " << q;
      } else {
        ASSERT_TRUE(std::isnan(got));
      }
    }
  }
}

TEST(TExtentToolsTest, AlongABearing) {
  const double x = 3.7, y = -1.25;
  EXPECT_EQ(TExtentTools::Along(x, y, 90, false), x);  // east: x itself, exactly
  EXPECT_EQ(TExtentTools::Along(x, y, 0, false), -y);  // up the map: -y when y runs down
  EXPECT_EQ(TExtentTools::Along(x, y, 0, true), y);
  EXPECT_EQ(TExtentTools::Along(x, y, -270, false), x);
  EXPECT_EQ(TExtentTools::Along(x, y, 180, true), -y);
  EXPECT_NEAR(TExtentTools::Along(1, -1, 45, false), std::sqrt(2.0), 1e-12);
}

}  // namespace
