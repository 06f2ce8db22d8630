/*
 * Checks the shifts between two centroid series and within one, with attention to the sign, the
 * reference year and the years that appear in the result. A table runs each function on two small
 * fixture series and compares the whole result. The second test covers what is refused: years that
 * a needed series lacks, and start positions k outside the series. Where there is simply nothing
 * to compare, the result is an empty series instead.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestModels.h"
#include "analysis/TCentroidTools.h"

using namespace ternwick;

using ::testing::ThrowsMessage;
using testmodels::Contents;
using testmodels::MakeSeries;
using C = testmodels::Contents_t;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The two series keep a constant distance of (4, 8), so that distance can serve as an easily
// checked base for the percentages. Each test gets fresh copies.
class ShiftsTest : public ::testing::Test {
 protected:
  std::unique_ptr<TCentroids> a = MakeSeries({{2000, 4, 8}, {2001, 5, 10}, {2002, 7, 13}});
  std::unique_ptr<TCentroids> b = MakeSeries({{2000, 0, 0}, {2001, 1, 2}, {2002, 3, 5}});
};

TEST_F(ShiftsTest, SignConventionsAndYearChoices) {
  struct Case {
    const char* name;
    std::function<TCentroids*()> run;
    C want;
  };
  // Initial differences are A at the reference year minus B: for k=2 that is A in 2001 less B in
  // 2002, (5-3, 10-5). The per cent form measures how far the first distance has closed, (4-1)/4 =
  // 75 for x in 2002. Yearly shifts are later minus earlier, whereas range shifts are earlier
  // minus later and take position k itself as reference.
  const Case cases[] = {
      {"initial k=0",
       [&] { return TCentroidTools::GetDiffInitial(a.get(), b.get(), 0); },
       {{2000, {4, 8}}, {2001, {3, 6}}, {2002, {1, 3}}}},
      {"initial k=1",
       [&] { return TCentroidTools::GetDiffInitial(a.get(), b.get(), 1); },
       {{2001, {3, 6}}, {2002, {1, 3}}}},
      {"initial k=2 refers to the year before",
       [&] { return TCentroidTools::GetDiffInitial(a.get(), b.get(), 2); },
       {{2002, {2, 5}}}},
      {"initial k=N", [&] { return TCentroidTools::GetDiffInitial(a.get(), b.get(), 3); }, {}},
      {"per cent initial",
       [&] { return TCentroidTools::GetPropInitialRangeCoordShifts(a.get(), b.get(), 0); },
       {{2000, {0, 0}}, {2001, {25, 25}}, {2002, {75, 62.5}}}},
      {"per cent initial, zero base",
       [&] { return TCentroidTools::GetPropInitialRangeCoordShifts(a.get(), a.get(), 0); },
       {{2000, {kNaN, kNaN}}, {2001, {kInf, kInf}}, {2002, {kInf, kInf}}}},
      {"per cent initial, nothing to compare",
       [&] { return TCentroidTools::GetPropInitialRangeCoordShifts(a.get(), b.get(), 3); },
       {}},
      {"diffs",
       [&] { return TCentroidTools::GetDiffs(a.get(), b.get()); },
       {{2000, {4, 8}}, {2001, {4, 8}}, {2002, {4, 8}}}},
      {"yearly",
       [&] { return TCentroidTools::GetYearlyRangeCoordShifts(b.get()); },
       {{2001, {1, 2}}, {2002, {2, 3}}}},
      {"per cent yearly",
       [&] { return TCentroidTools::GetPropYearlyRangeCoordShifts(a.get(), b.get()); },
       {{2001, {25, 25}}, {2002, {50, 37.5}}}},
      {"range k=0",
       [&] { return TCentroidTools::GetRangeCoordShifts(b.get(), 0); },
       {{2000, {0, 0}}, {2001, {-1, -2}}, {2002, {-3, -5}}}},
      {"range k=2",
       [&] { return TCentroidTools::GetRangeCoordShifts(b.get(), 2); },
       {{2002, {0, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testmodels::ExpectSeries(c.run(), c.want);
  }
}

TEST_F(ShiftsTest, MissingYearsAndPositionsOutsideTheSeries) {
  const auto gap = MakeSeries({{2000, 0, 0}, {2001, 1, 1}, {2003, 3, 3}});
  const auto lacks2001 = MakeSeries({{2000, 0, 0}, {2002, 3, 5}});
  const auto withExtra = MakeSeries({{2000, 4, 8}, {2001, 5, 10}, {2002, 7, 13}, {2003, 0, 0}});
  TCentroids empty("");
  const auto missingYear = ThrowsMessage<std::runtime_error>("Year does not exist.");
  const auto outside = ThrowsMessage<std::runtime_error>("Position is outside the series");

  // The yearly shift goes by calendar years, not by list positions: 2003 needs 2002, and the step
  // from 2001 is not bridged.
  EXPECT_THAT([&] { delete TCentroidTools::GetYearlyRangeCoordShifts(gap.get()); }, missingYear);
  EXPECT_THAT([&] { delete TCentroidTools::GetDiffs(a.get(), lacks2001.get()); }, missingYear);
  EXPECT_THAT([&] { delete TCentroidTools::GetPropYearlyRangeCoordShifts(a.get(), gap.get()); },
              missingYear);
  // The reference year comes from B's list, the point from A.
  EXPECT_THAT([&] { delete TCentroidTools::GetDiffInitial(lacks2001.get(), b.get(), 2); },
              missingYear);
  EXPECT_THAT(
      [&] { delete TCentroidTools::GetPropInitialRangeCoordShifts(lacks2001.get(), b.get(), 2); },
      missingYear);

  // The years of the first series lead, so the extra 2003 in the second is passed over.
  const std::unique_ptr<TCentroids> ignored(TCentroidTools::GetDiffs(b.get(), withExtra.get()));
  EXPECT_EQ(ignored->GetYearList().size(), 3u);

  // Position 3, the length of the series, is still accepted here and gives an empty result; 4 is
  // the first one refused.
  for (long k : {-1L, 4L}) {
    EXPECT_THAT([&] { delete TCentroidTools::GetDiffInitial(a.get(), b.get(), k); }, outside);
  }
  // With an empty B, position 0 equals the length as well, but there is no reference year to take,
  // so it is refused.
  EXPECT_THAT([&] { delete TCentroidTools::GetDiffInitial(a.get(), &empty, 0); }, outside);
  // The range shifts need a point at k itself, so here the length is already outside.
  for (long k : {-1L, 3L}) {
    EXPECT_THAT([&] { delete TCentroidTools::GetRangeCoordShifts(b.get(), k); }, outside);
  }
  EXPECT_THAT([&] { delete TCentroidTools::GetRangeCoordShifts(&empty, 0); }, outside);

  // A shift needs two years, so series of no points or one point give an empty result without an
  // error.
  const std::unique_ptr<TCentroids> none(TCentroidTools::GetYearlyRangeCoordShifts(&empty));
  EXPECT_TRUE(none->GetYearList().empty());
  const auto one = MakeSeries({{2000, 1, 1}});
  EXPECT_TRUE(std::unique_ptr<TCentroids>(TCentroidTools::GetYearlyRangeCoordShifts(one.get()))
                  ->GetYearList()
                  .empty());
}

}  // namespace
