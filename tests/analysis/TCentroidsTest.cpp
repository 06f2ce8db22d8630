#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "analysis/TCentroids.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::ThrowsMessage;

namespace {

TEST(TCentroidsTest, NewSeriesIsEmpty) {
  TCentroids series("");
  EXPECT_THAT(series.GetYearList(), IsEmpty());
  EXPECT_FALSE(series.YearExists(0));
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

}  // namespace
