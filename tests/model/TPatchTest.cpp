/*
 * Checks the model held in memory: points, patches with a value for each year, and the collection
 * that owns patches and keeps one per name in sorted order. A patch made with new passes to the
 * collection when it is added, while clones and differences belong to the caller, who holds them
 * in a unique_ptr. Where the order of insertion could matter, a std::map given the same data
 * serves as the reference. The last tests cover copying patches, queries across the collection and
 * the yearly statistics attached to a patch.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TestModels.h"
#include "model/TPatch.h"
#include "model/TPatchStatistics.h"
#include "model/TPatches.h"
#include "model/TPoint.h"

using namespace ternwick;
using testmodels::TOwnedPoints;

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
  // Diff subtracts its argument from the point it is called on: 1 - 4 = -3 and 5 - 2 = 3.
  EXPECT_DOUBLE_EQ(diff->X(), -3);
  EXPECT_DOUBLE_EQ(diff->Y(), 3);

  std::unique_ptr<TPoint> copy(a.Clone());
  // X() returns a reference, so this writes into the copy.
  copy->X() = 99;
  EXPECT_DOUBLE_EQ(a.X(), 1);
}

TEST(TPatchTest, NewPatchHasNoYearsAndTakesNoPartInASpan) {
  TPatch patch("A", "", 1, 2);
  EXPECT_FALSE(patch.HasYear(0));
  // The empty span is turned around, largest long first, so a running minimum or maximum over
  // several patches is not changed by a patch without years.
  EXPECT_EQ(patch.GetMinYear(), kLongMax);
  EXPECT_EQ(patch.GetMaxYear(), kLongMin);
  EXPECT_THAT([&] { patch.GetYear(2000); },
              ThrowsMessage<std::runtime_error>("Year does not exist"));
}

TEST(TPatchTest, SetYearReplacesAndWidensTheSpan) {
  TPatch patch("A", "", 1, 2);
  patch.SetYear(2000, 5);
  // The second value for 2000 replaces the first, and the year is still listed once.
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
  // A span that started from 0 instead of from the empty limits would give 0 as its largest year
  // here.
  EXPECT_EQ(patch.GetMinYear(), -5);
  EXPECT_EQ(patch.GetMaxYear(), -5);
}

// Years arrive in every order; the store switches from a run to a keyed table and
// must agree with a plain map throughout, also at the limits of `long`.
TEST(TPatchTest, YearStoreMatchesAMapForAnyInsertionOrder) {
  // 10, 11 and 12 form a run, 9 comes just before it, 20 leaves a gap and 15 falls into that gap.
  // The second 11 must replace 1.5 with 6.5 without adding a year.
  const long years[] = {10, 11, 12, 9, 20, 15, 11, kLongMax, kLongMin, 0, -3, 13};
  TPatch patch("A", "", 0, 0);
  std::map<long, double> expected;
  double value = 0.5;
  for (long year : years) {
    patch.SetYear(year, value);
    expected[year] = value;
    value += 1;
    // All years are probed after each insertion, also those not yet set, so a failure appears at
    // the step that caused it.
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
  // No long follows the last year of this run. An end computed as last year + 1 would overflow,
  // and if it wrapped round, kLongMin could seem to be a year of the run.
  patch.SetYear(kLongMax - 1, 1);
  patch.SetYear(kLongMax, 2);
  EXPECT_THAT(patch.GetYearList(), ElementsAre(kLongMax - 1, kLongMax));
  EXPECT_FALSE(patch.HasYear(kLongMin));
}

TEST(TPatchesTest, NamesAreInUnsignedByteOrder) {
  TPatches patches;
  // The last name in the expected order begins with byte 0xC3, which is negative as a signed char
  // and would then sort first. Digits compare one by one, so "a10" comes before "a9".
  for (const char* name : {"b", "a10", "a9", "a", "\xC3\xA9", "A", "9", "10"}) {
    patches.AddPatch(new TPatch(name, "", 0, 0));
  }
  EXPECT_THAT(patches.GetNames(), ElementsAre("10", "9", "A", "a", "a10", "a9", "b", "\xC3\xA9"));
}

TEST(TPatchesTest, LookupIsExact) {
  TPatches patches;
  patches.AddPatch(new TPatch("North", "", 0, 0));
  EXPECT_EQ(patches.GetPatch("North")->GetName(), "North");
  // Through a const collection the patches are read-only.
  const TPatches& reading = patches;
  // Both overloads must lead to the same stored object, not to a copy.
  const TPatch* north = reading.GetPatch("North");
  EXPECT_EQ(north, patches.GetPatch("North"));
  EXPECT_EQ(reading.GetPatchList(), std::vector<const TPatch*>{north});
  EXPECT_THAT([&] { patches.GetPatch("north"); },
              ThrowsMessage<std::runtime_error>("Patch does not exist"));
}

TEST(TPatchesTest, AddPatchReplacesAndDestroysTheEarlierPatch) {
  TPatches patches;
  patches.AddPatch(new TPatch("A", "", 1, 1));
  TPatch* later = new TPatch("A", "", 2, 2);
  patches.AddPatch(later);
  // Destroying the earlier patch without comparing the pointers would free the very object being
  // stored.
  patches.AddPatch(later);  // the same object again: kept, not destroyed
  EXPECT_EQ(patches.GetNumPatches(), 1);
  EXPECT_EQ(patches.GetPatch("A"), later);
  EXPECT_DOUBLE_EQ(patches.GetPatch("A")->GetX(), 2);
  EXPECT_DOUBLE_EQ(patches.GetResolution(), 1.0);
}

TEST(TPatchesTest, AnyOrderOfAddsKeepsOneSortedPatchPerName) {
  // Adds in random order, one at a time and in batches, with names given again;
  // a plain map of name to x is the reference.
  std::mt19937 random(3);
  TPatches patches;
  std::map<std::string, double> want;
  for (int round = 0; round < 4000; ++round) {
    const std::string name = "p" + std::to_string(random() % 1500);
    const double x = round;
    // Of every 500 rounds, 450 add one patch and 50 add a batch. With 4000 rounds and just 1500
    // possible names, many adds replace a patch from an earlier round.
    if (round % 500 < 450) {
      patches.AddPatch(new TPatch(name, "", x, 0));
      want[name] = x;
    } else {
      std::vector<std::unique_ptr<TPatch>> batch;
      batch.push_back(std::make_unique<TPatch>(name, "", x, 0));
      // A null entry is passed over: the final count must equal the number of names in the map.
      batch.push_back(nullptr);
      batch.push_back(std::make_unique<TPatch>(name, "", x + 0.5, 0));  // the later one wins
      patches.AddPatches(std::move(batch));
      want[name] = x + 0.5;
    }
  }
  std::vector<std::string> names;
  for (const auto& entry : want) {
    names.push_back(entry.first);
    ASSERT_DOUBLE_EQ(patches.GetPatch(entry.first)->GetX(), entry.second) << entry.first;
  }
  EXPECT_EQ(patches.GetNames(), names);
  EXPECT_EQ(patches.GetNumPatches(), static_cast<long>(want.size()));

  TPatch* kept = patches.GetPatch(names.front());
  std::vector<std::unique_ptr<TPatch>> again;
  // For a moment both the collection and this unique_ptr own the patch. AddPatches must release
  // one claim without destroying the object, or the pointer compared below would dangle.
  again.emplace_back(kept);  // the very patch stored: kept, not destroyed
  patches.AddPatches(std::move(again));
  EXPECT_EQ(patches.GetPatch(names.front()), kept);
}

}  // namespace

namespace {

TEST(TPatchCopyTest, ShallowCloneCarriesNoYears) {
  TPatch source("A", "note", 1, 2);
  source.SetYear(1990, 5);
  source.SetYear(1991, 6);
  // The name, note and point are carried over, but the years are left behind, unlike with Clone.
  std::unique_ptr<TPatch> copy(source.ShallowClone());
  EXPECT_EQ(copy->GetName(), "A");
  EXPECT_EQ(copy->GetNote(), "note");
  EXPECT_DOUBLE_EQ(copy->GetX(), 1);
  EXPECT_DOUBLE_EQ(copy->GetY(), 2);
  EXPECT_FALSE(copy->HasYear(1990));
  EXPECT_EQ(copy->GetNumYears(), 0);
}

TEST(TPatchCopyTest, CloneIsIndependentOfItsSource) {
  auto source = std::make_unique<TPatch>("A", "note", 1, 2);
  source->SetYear(1990, 5);
  source->SetYear(1991, 6);
  std::unique_ptr<TPatch> copy(source->Clone());
  copy->SetYear(1990, 50);
  // An earlier year widens the copy's span to 1985; the source must still begin at 1990.
  copy->SetYear(1985, 1);
  EXPECT_DOUBLE_EQ(source->GetYear(1990), 5);
  EXPECT_FALSE(source->HasYear(1985));
  EXPECT_EQ(source->GetMinYear(), 1990);
  source.reset();  // the copy's point and years survive the source
  EXPECT_DOUBLE_EQ(copy->GetX(), 1);
  EXPECT_DOUBLE_EQ(copy->GetYear(1991), 6);
  EXPECT_EQ(copy->GetMinYear(), 1985);
  EXPECT_EQ(copy->GetMaxYear(), 1991);
}

TEST(TPatchCopyTest, DeepCloneMergesYearsIntoTheTarget) {
  TPatch source("S", "", 0, 0);
  source.SetYear(1990, 5);
  source.SetYear(1991, 6);
  TPatch target("T", "t", 7, 8);
  target.SetYear(1990, 3);
  target.SetYear(1980, 1);
  // For a year both have, the source wins: 1990 goes from 3 to 5. The target keeps 1980, which the
  // source lacks, and also its own name and point.
  source.DeepClone(&target);
  EXPECT_THAT(target.GetYearList(), ElementsAre(1980, 1990, 1991));
  EXPECT_DOUBLE_EQ(target.GetYear(1980), 1);
  EXPECT_DOUBLE_EQ(target.GetYear(1990), 5);
  EXPECT_DOUBLE_EQ(target.GetYear(1991), 6);
  EXPECT_EQ(target.GetMinYear(), 1980);
  EXPECT_EQ(target.GetMaxYear(), 1991);
  EXPECT_EQ(target.GetName(), "T");
  EXPECT_DOUBLE_EQ(target.GetX(), 7);

  TPatch empty("E", "", 0, 0);
  // A source without years must leave the three merged ones as they are.
  empty.DeepClone(&target);
  EXPECT_EQ(target.GetNumYears(), 3);
}

TEST(TPatchesQueryTest, SizesCoordinatesAndExistence) {
  TPatches patches;
  EXPECT_TRUE(patches.GetPatchSizes(2000).empty());
  EXPECT_TRUE(patches.GetCoordinates().empty());

  auto* b = new TPatch("b", "", 3, 4);
  b->SetYear(2000, 20);
  auto* a = new TPatch("a", "", 1, 2);
  a->SetYear(2000, 10);
  patches.AddPatch(b);
  patches.AddPatch(a);
  // Sizes follow the order of names, not of adding: b was added first, yet the 10 of a comes
  // first.
  EXPECT_THAT(patches.GetPatchSizes(2000), ElementsAre(10, 20));
  // A year that the patches lack makes the call throw instead of giving a shorter list.
  EXPECT_THAT([&] { patches.GetPatchSizes(2001); },
              ThrowsMessage<std::runtime_error>("Year does not exist"));

  const TOwnedPoints points(patches.GetCoordinates());
  ASSERT_EQ(points.Get().size(), 2u);
  EXPECT_DOUBLE_EQ(points.Get()[0]->X(), 1);
  EXPECT_DOUBLE_EQ(points.Get()[1]->Y(), 4);
  points.Get()[0]->X() = 99;  // copies, not the patches' own points
  EXPECT_DOUBLE_EQ(a->GetX(), 1);

  EXPECT_TRUE(patches.PatchExists("a"));
  EXPECT_FALSE(patches.PatchExists("A"));
  EXPECT_FALSE(patches.PatchExists("a "));
}

}  // namespace

namespace {

// Statistics copied for a run of years are those of each year, NaN outside the columns.
TEST(TPatchTest, CopiedStatisticsAreThoseOfEachYear) {
  TCompactColumn::Builder sd, min, max;
  for (int k = 0; k < 3; ++k) {
    sd.AddDecimal(k + 1, 1);
    min.AddDecimal(10 + k, 0);
    max.AddDouble(1e300 * (k + 1));
  }
  TPatch patch("A", "", 0, 0);
  // The columns start at year 5 and hold three entries, so they cover years 5 to 7.
  patch.SetStatistics(std::make_unique<TPatchStatistics>(5, sd.Build(), min.Build(), max.Build()));
  std::vector<double> s(7), lo(7), hi(7);
  // Seven years from 3 reach 9, so the run begins two years before the columns and ends two years
  // after them.
  patch.CopyStatistics(3, 7, s.data(), lo.data(), hi.data());
  for (long year = 3; year < 10; ++year) {
    const TYearStatistics one = patch.GetStatistics(year);
    const size_t k = static_cast<size_t>(year - 3);
    for (const auto& pair : {std::make_pair(s[k], one.sd), std::make_pair(lo[k], one.min),
                             std::make_pair(hi[k], one.max)}) {
      // NaN is unequal to itself, so two missing values need their own test to count as a match.
      EXPECT_TRUE(pair.first == pair.second || (std::isnan(pair.first) && std::isnan(pair.second)))
          << "year " << year;
    }
  }
  // Index 2 is year 5, the first entry of the column, where the digits 1 at scale 1 mean 0.1.
  EXPECT_EQ(s[2], 0.1);
  TPatch bare("B", "", 0, 0);
  bare.CopyStatistics(1, 2, s.data(), lo.data(), hi.data());
  EXPECT_TRUE(std::isnan(s[0]) && std::isnan(lo[1]) && std::isnan(hi[1]));
}

}  // namespace
