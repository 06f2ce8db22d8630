#include "model/TPatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "model/TPatches.h"
#include "model/TPoint.h"

using ::testing::ElementsAre;
using ::testing::ThrowsMessage;

namespace {

constexpr long kLongMax = std::numeric_limits<long>::max();
constexpr long kLongMin = std::numeric_limits<long>::min();

TEST(TPointTest, DistanceDiffAndCloneAreIndependent) {
  TPoint origin(0, 0);
  TPoint corner(3, 4);
  EXPECT_DOUBLE_EQ(origin.Distance(&corner), 5.0);

  TPoint a(1, 5);
  TPoint b(4, 2);
  std::unique_ptr<TPoint> diff(a.Diff(&b));
  EXPECT_DOUBLE_EQ(diff->X(), -3);
  EXPECT_DOUBLE_EQ(diff->Y(), 3);

  std::unique_ptr<TPoint> copy(a.Clone());
  copy->X() = 99;
  EXPECT_DOUBLE_EQ(a.X(), 1);
}

TEST(TPatchTest, NewPatchHasNoYearsAndTakesNoPartInASpan) {
  TPatch patch("A", "", 1, 2);
  EXPECT_FALSE(patch.HasYear(0));
  EXPECT_EQ(patch.GetMinYear(), kLongMax);
  EXPECT_EQ(patch.GetMaxYear(), kLongMin);
  EXPECT_THAT([&] { patch.GetYear(2000); },
              ThrowsMessage<std::runtime_error>("Year does not exist"));
}

TEST(TPatchTest, SetYearReplacesAndWidensTheSpan) {
  TPatch patch("A", "", 1, 2);
  patch.SetYear(2000, 5);
  patch.SetYear(2000, 7);
  EXPECT_DOUBLE_EQ(patch.GetYear(2000), 7);
  EXPECT_THAT(patch.GetYearList(), ElementsAre(2000));

  patch.SetYear(1995, 1);
  patch.SetYear(1990, 2);
  EXPECT_EQ(patch.GetMinYear(), 1990);
  EXPECT_EQ(patch.GetMaxYear(), 2000);
  EXPECT_FALSE(patch.HasYear(1991));
}

TEST(TPatchTest, NegativeOnlyYearIsBothEndsOfItsSpan) {
  TPatch patch("A", "", 0, 0);
  patch.SetYear(-5, 1);
  EXPECT_EQ(patch.GetMinYear(), -5);
  EXPECT_EQ(patch.GetMaxYear(), -5);
}

// Years arrive in every order; the store switches from a run to a keyed table and
// must agree with a plain map throughout, also at the limits of `long`.
TEST(TPatchTest, YearStoreMatchesAMapForAnyInsertionOrder) {
  const long years[] = {10, 11, 12, 9, 20, 15, 11, kLongMax, kLongMin, 0, -3, 13};
  TPatch patch("A", "", 0, 0);
  std::map<long, double> expected;
  double value = 0.5;
  for (long year : years) {
    patch.SetYear(year, value);
    expected[year] = value;
    value += 1;
    for (long probe : years) {
      ASSERT_EQ(patch.HasYear(probe), expected.count(probe) == 1) << probe;
    }
  }
  std::vector<long> keys;
  for (const auto& entry : expected) {
    keys.push_back(entry.first);
    EXPECT_DOUBLE_EQ(patch.GetYear(entry.first), entry.second);
  }
  EXPECT_EQ(patch.GetYearList(), keys);
  EXPECT_EQ(patch.GetMinYear(), kLongMin);
  EXPECT_EQ(patch.GetMaxYear(), kLongMax);
}

TEST(TPatchTest, RunOfYearsEndingAtTheLargestLong) {
  TPatch patch("A", "", 0, 0);
  patch.SetYear(kLongMax - 1, 1);
  patch.SetYear(kLongMax, 2);
  EXPECT_THAT(patch.GetYearList(), ElementsAre(kLongMax - 1, kLongMax));
  EXPECT_FALSE(patch.HasYear(kLongMin));
}

TEST(TPatchesTest, NamesAreInUnsignedByteOrder) {
  TPatches patches;
  for (const char* name : {"b", "a10", "a9", "a", "\xC3\xA9", "A", "9", "10"}) {
    patches.AddPatch(new TPatch(name, "", 0, 0));
  }
  EXPECT_THAT(patches.GetNames(),
              ElementsAre("10", "9", "A", "a", "a10", "a9", "b", "\xC3\xA9"));
}

TEST(TPatchesTest, LookupIsExact) {
  TPatches patches;
  patches.AddPatch(new TPatch("North", "", 0, 0));
  EXPECT_EQ(patches.GetPatch("North")->GetName(), "North");
  EXPECT_THAT([&] { patches.GetPatch("north"); },
              ThrowsMessage<std::runtime_error>("Patch does not exist"));
}

TEST(TPatchesTest, AddPatchReplacesAndDestroysTheEarlierPatch) {
  TPatches patches;
  patches.AddPatch(new TPatch("A", "", 1, 1));
  TPatch* later = new TPatch("A", "", 2, 2);
  patches.AddPatch(later);
  patches.AddPatch(later);  // the same object again: kept, not destroyed
  EXPECT_EQ(patches.GetNumPatches(), 1);
  EXPECT_EQ(patches.GetPatch("A"), later);
  EXPECT_DOUBLE_EQ(patches.GetPatch("A")->GetX(), 2);
  EXPECT_DOUBLE_EQ(patches.GetResolution(), 1.0);
}

}  // namespace
