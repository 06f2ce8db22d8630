/*
 * Checks a series of points keyed by year, through its two ways in and two ways out. A point
 * passed by pointer becomes the series' own, while one passed by value is copied. GetCoords
 * returns a new copy that the caller must delete, and throws for a missing year; FindCoords gives
 * the held point itself, which the caller must not delete. The last test mixes both ways in and
 * compares the outcome with a std::map.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "analysis/TCentroids.h"

using namespace ternwick;

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::ThrowsMessage;

namespace {

TEST(TCentroidsTest, NewSeriesIsEmpty) {
  TCentroids series("");
  EXPECT_THAT(series.GetYearList(), IsEmpty());
  EXPECT_FALSE(series.YearExists(0));
  // The delete frees the copy should the call return instead of throwing.
  EXPECT_THAT([&] { delete series.GetCoords(0); },
              ThrowsMessage<std::runtime_error>("Year does not exist."));
}

TEST(TCentroidsTest, YearsAreAscendingAndReplacedInPlace) {
  TCentroids series("s");
  series.SetCoords(2003, new TPoint(3, 3));
  series.SetCoords(-1, new TPoint(-1, -1));
  series.SetCoords(1999, new TPoint(1, 1));
  series.SetCoords(0, new TPoint(0, 0));
  series.SetCoords(1999, new TPoint(9, 9));  // the earlier point is released
  TPoint* same = new TPoint(5, 5);
  series.SetCoords(2001, same);
  series.SetCoords(2001, same);  // storing the very same point again keeps it
  EXPECT_THAT(series.GetYearList(), ElementsAre(-1, 0, 1999, 2001, 2003));
  const std::unique_ptr<TPoint> replaced(series.GetCoords(1999));
  EXPECT_DOUBLE_EQ(replaced->X(), 9);
  // Reads through the held point, so it would touch freed memory if storing the same pointer twice
  // had released it.
  EXPECT_DOUBLE_EQ(series.FindCoords(2001)->X(), 5);
  EXPECT_FALSE(series.YearExists(2002));
  EXPECT_THAT([&] { delete series.GetCoords(2002); },
              ThrowsMessage<std::runtime_error>("Year does not exist."));
}

TEST(TCentroidsTest, GetCoordsHandsOutIndependentCopies) {
  TCentroids series("");
  series.SetCoords(2000, new TPoint(1, 2));
  const std::unique_ptr<TPoint> first(series.GetCoords(2000));
  const std::unique_ptr<TPoint> second(series.GetCoords(2000));
  EXPECT_NE(first.get(), second.get());
  first->X() = 42;
  EXPECT_DOUBLE_EQ(second->X(), 1);
  EXPECT_DOUBLE_EQ(series.FindCoords(2000)->X(), 1);
}

TEST(TCentroidsTest, OnePointHandedOverForTwoYearsIsRefusedNotFreedTwice) {
  TCentroids series("");
  TPoint* point = new TPoint(1, 2);
  series.SetCoords(2000, point);
  // After the refusal the series still owns the point under 2000, so the test must not delete it.
  EXPECT_THAT([&] { series.SetCoords(2001, point); },
              ThrowsMessage<std::invalid_argument>(
                  "TCentroids::SetCoords: point is already held by this series for another year"));
  EXPECT_FALSE(series.YearExists(2001));
  EXPECT_EQ(series.FindCoords(2000), point);
  series.SetCoords(2002, TPoint(3, 4));
  // A point stored by value is refused too when its held address comes back as a pointer.
  EXPECT_THAT([&] { series.SetCoords(2003, const_cast<TPoint*>(series.FindCoords(2002))); },
              ThrowsMessage<std::invalid_argument>(testing::HasSubstr("already held")));
  // The cast selects the pointer overload.
  EXPECT_THAT([&] { series.SetCoords(2004, static_cast<TPoint*>(nullptr)); },
              ThrowsMessage<std::invalid_argument>("TCentroids::SetCoords: point is null"));
}

TEST(TCentroidsTest, CopiesAndAdoptedPointsInAnyOrderMatchAPlainMap) {
  std::mt19937 random(9);
  TCentroids series("");
  std::map<long, double> want;
  for (int step = 0; step < 3000; ++step) {
    // Mostly ascending years with gaps, some going back, some given again.
    const long year = step % 7 == 0 ? static_cast<long>(random() % 400) : step / 3 + 100;
    // The step number marks each write: steps 3, 4 and 5 all set year 101, which must then hold 5.
    const double x = step;
    if (random() % 4 == 0) {
      series.SetCoords(year, new TPoint(x, -x));
    } else {
      series.SetCoords(year, TPoint(x, -x));
    }
    want[year] = x;
  }
  std::vector<long> years;
  for (const auto& entry : want) {
    years.push_back(entry.first);
    const TPoint* point = series.FindCoords(entry.first);
    ASSERT_NE(point, nullptr) << entry.first;
    ASSERT_DOUBLE_EQ(point->X(), entry.second) << entry.first;
  }
  // The map iterates in ascending order, so this checks the order and also catches surplus or
  // repeated years.
  EXPECT_EQ(series.GetYearList(), years);
  EXPECT_FALSE(series.YearExists(-5));
}

}  // namespace
