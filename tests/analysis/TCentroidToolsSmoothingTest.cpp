/*
 * Checks the running median, the moving average and exponential smoothing, on centroid series and
 * on plain lists of numbers. Windows are counted in positions, so gaps between years do not
 * matter, and each result is filed under the year in the middle of its window. A window longer
 * than the input leaves nothing, while a length below 1 is refused. The median is also compared
 * with a plain reference that sorts every window afresh.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "TestModels.h"
#include "analysis/TCentroidTools.h"

using namespace ternwick;

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::ThrowsMessage;
using testmodels::Contents;
using testmodels::MakeSeries;
using C = testmodels::Contents_t;

namespace {

// Neither x nor y is in order here, so a median taken without sorting would give other values.
std::unique_ptr<TCentroids> Wobbly() {
  return MakeSeries({{2000, 5, 10}, {2001, 1, 30}, {2002, 4, 20}, {2003, 2, 50}, {2004, 3, 40}});
}

std::unique_ptr<TCentroids> Ramp() {
  return MakeSeries({{2000, 1, 10}, {2001, 2, 20}, {2002, 3, 30}, {2003, 4, 40}, {2004, 5, 50}});
}

// NaN after every number, as the running median orders values.
bool NaNLast(double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); }

TEST(SmoothingTest, RunningMedianEqualsSortingEachWindow) {
  std::mt19937 random(5);
  for (int round = 0; round < 200; ++round) {
    const long count = 1 + static_cast<long>(random() % 60);
    // The length runs from 1 to count + 2, so some windows are longer than the series and must
    // give an empty result.
    const long window = 1 + static_cast<long>(random() % static_cast<unsigned>(count + 2));
    auto series = std::make_unique<TCentroids>("random");
    std::vector<double> xs;
    std::vector<double> ys;
    for (long i = 0; i < count; ++i) {
      // A point may have NaN in x or in y but never in both, which shows up any mixing of the two
      // orderings.
      const unsigned kind = random() % 8;
      xs.push_back(kind == 0 ? NAN : static_cast<double>(random() % 4));
      ys.push_back(kind == 1 ? NAN : static_cast<double>(random() % 1000) / 7);
      // Three years lie between neighbours, so code that counted calendar years instead of
      // positions would fail.
      series->SetCoords(1990 + 3 * i, new TPoint(xs.back(), ys.back()));
    }
    const std::unique_ptr<TCentroids> smoothed(
        TCentroidTools::MedianSmoothing(series.get(), window));
    C want;
    // There are count - window + 1 full windows; partial ones at the ends are left out, so the
    // result is shorter than the input.
    for (long first = 0; first + window <= count; ++first) {
      std::vector<double> wx(xs.begin() + first, xs.begin() + first + window);
      std::vector<double> wy(ys.begin() + first, ys.begin() + first + window);
      std::sort(wx.begin(), wx.end(), NaNLast);
      std::sort(wy.begin(), wy.end(), NaNLast);
      // Even lengths have two middles, and the two roundings differ: the year is the lower middle
      // and the value the upper one. For a window of 4 the result goes to the second year and
      // takes the third sorted value.
      want[1990 + 3 * (first + (window - 1) / 2)] = {wx[static_cast<size_t>(window / 2)],
                                                     wy[static_cast<size_t>(window / 2)]};
    }
    ASSERT_TRUE(testmodels::SameContents(Contents(smoothed.get()), want)) << "round " << round;
  }
}

TEST(SmoothingTest, WindowedSeries) {
  struct Case {
    const char* name;
    std::function<TCentroids*()> run;
    C want;
  };
  const auto wobbly = Wobbly();
  const auto ramp = Ramp();
  const auto gappy = MakeSeries({{2000, 1, 1}, {2001, 2, 2}, {2005, 6, 6}});
  // The medians of x and y are taken separately, so a result need not be a point of the input: for
  // 2002 the window of 3 gives x = 2 from 2003 and y = 30 from 2001.
  const Case cases[] = {
      {"median of 3",
       [&] { return TCentroidTools::MedianSmoothing(wobbly.get(), 3); },
       {{2001, {4, 20}}, {2002, {2, 30}}, {2003, {3, 40}}}},
      {"median of 2 takes the upper middle",
       [&] { return TCentroidTools::MedianSmoothing(wobbly.get(), 2); },
       {{2000, {5, 30}}, {2001, {4, 30}}, {2002, {4, 50}}, {2003, {3, 50}}}},
      {"median of 4",
       [&] { return TCentroidTools::MedianSmoothing(wobbly.get(), 4); },
       {{2001, {4, 30}}, {2002, {3, 40}}}},
      {"median of 1 copies", [&] { return TCentroidTools::MedianSmoothing(wobbly.get(), 1); },
       Contents(wobbly.get())},
      {"median sorts NaN last",
       [&] {
         // Sorted, x is 1, 2, NaN and y is 1, 3, NaN, so the middles are 2 and 3. The source is
         // freed when the lambda returns, so the result has to stand on its own.
         const auto s = MakeSeries({{2000, NAN, 1}, {2001, 2, NAN}, {2002, 1, 3}});
         return TCentroidTools::MedianSmoothing(s.get(), 3);
       },
       {{2001, {2, 3}}}},
      {"median longer than the series",
       [&] { return TCentroidTools::MedianSmoothing(wobbly.get(), 6); },
       {}},
      {"average of 2",
       [&] { return TCentroidTools::MovingAverage(ramp.get(), 2); },
       {{2000, {1.5, 15}}, {2001, {2.5, 25}}, {2002, {3.5, 35}}, {2003, {4.5, 45}}}},
      {"average of 3",
       [&] { return TCentroidTools::MovingAverage(ramp.get(), 3); },
       {{2001, {2, 20}}, {2002, {3, 30}}, {2003, {4, 40}}}},
      {"average of 1 copies", [&] { return TCentroidTools::MovingAverage(ramp.get(), 1); },
       Contents(ramp.get())},
      {"average across a calendar gap",
       [&] { return TCentroidTools::MovingAverage(gappy.get(), 3); },
       {{2001, {3, 3}}}},
      {"average longer than the series",
       [&] { return TCentroidTools::MovingAverage(gappy.get(), 4); },
       {}},
      {"exponential 0.5",
       [&] {
         // The factor weighs the new value: x goes 0, then 0.5 * 10 + 0.5 * 0 = 5, then 0.5 * 10 +
         // 0.5 * 5 = 7.5. The jump from 2001 to 2005 counts as a single step.
         const auto s = MakeSeries({{2000, 0, 4}, {2001, 10, 4}, {2005, 10, 0}});
         return TCentroidTools::ExponentialSmoothing(s.get(), 0.5);
       },
       {{2000, {0, 4}}, {2001, {5, 4}}, {2005, {7.5, 2}}}},
      {"exponential 1 copies", [&] { return TCentroidTools::ExponentialSmoothing(ramp.get(), 1); },
       Contents(ramp.get())},
      {"exponential 0 repeats the first point",
       [&] { return TCentroidTools::ExponentialSmoothing(gappy.get(), 0); },
       {{2000, {1, 1}}, {2001, {1, 1}}, {2005, {1, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testmodels::ExpectSeries(c.run(), c.want);
  }
}

TEST(SmoothingTest, EmptySeriesGiveEmptySeries) {
  TCentroids empty("");
  for (TCentroids* result :
       {TCentroidTools::MedianSmoothing(&empty, 3), TCentroidTools::MovingAverage(&empty, 2),
        TCentroidTools::ExponentialSmoothing(&empty, 0.5)}) {
    // Ownership is taken before the check, so each result is freed even when the expectation
    // fails.
    const std::unique_ptr<TCentroids> owned(result);
    EXPECT_THAT(owned->GetYearList(), IsEmpty());
  }
}

TEST(SmoothingTest, ListsOfNumbers) {
  const std::vector<double> values = {1, 2, 3, 4, 5};
  // A list carries no years, so only the values remain: five numbers and a window of 2 leave four
  // averages.
  EXPECT_THAT(TCentroidTools::MovingAverageSmoothing(values, 2), ElementsAre(1.5, 2.5, 3.5, 4.5));
  EXPECT_THAT(TCentroidTools::MovingAverageSmoothing(values, 3), ElementsAre(2, 3, 4));
  EXPECT_EQ(TCentroidTools::MovingAverageSmoothing(values, 1), values);
  EXPECT_THAT(TCentroidTools::MovingAverageSmoothing(values, 6), IsEmpty());
  // The vector type is spelled out because this name also takes a series pointer, which empty
  // braces could initialise as null.
  EXPECT_THAT(TCentroidTools::ExponentialSmoothing(std::vector<double>{4}, 0.3), ElementsAre(4));
  // The first value is kept as it is, then 0.5 * 4 + 0.5 * 2 = 3 and 0.5 * 8 + 0.5 * 3 = 5.5.
  EXPECT_THAT(TCentroidTools::ExponentialSmoothing(std::vector<double>{2, 4, 8}, 0.5),
              ElementsAre(2, 3, 5.5));
  EXPECT_THAT(TCentroidTools::ExponentialSmoothing(std::vector<double>{}, 0.5), IsEmpty());
}

TEST(SmoothingTest, WindowsShorterThanOneAreRefused) {
  const auto series = Ramp();
  const auto refused = ThrowsMessage<std::runtime_error>("Window length must be at least 1");
  // The smallest long has to be refused before any arithmetic on the length, since even n - 1
  // would overflow.
  for (long n : {0L, -1L, std::numeric_limits<long>::min()}) {
    SCOPED_TRACE(n);
    EXPECT_THAT([&] { delete TCentroidTools::MedianSmoothing(series.get(), n); }, refused);
    EXPECT_THAT([&] { delete TCentroidTools::MovingAverage(series.get(), n); }, refused);
    EXPECT_THAT([&] { TCentroidTools::MovingAverageSmoothing({1, 2}, n); }, refused);
  }
  // A huge window is no error: it just has no room.
  EXPECT_THAT(std::unique_ptr<TCentroids>(
                  TCentroidTools::MedianSmoothing(series.get(), std::numeric_limits<long>::max()))
                  ->GetYearList(),
              IsEmpty());
}

}  // namespace
