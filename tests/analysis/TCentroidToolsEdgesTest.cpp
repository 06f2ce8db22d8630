// Range edges: ordering along an axis and the subpopulations gathered from either end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "TestModels.h"
#include "analysis/TCentroidTools.h"

using namespace ternwick;

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::ThrowsMessage;
using testmodels::MakePatches;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// With x keys 1, 1, 0 a stable sort would give c, a, b. The expected c, b, a pins down the
// swapping behaviour, which decides who is gathered first when patches share an ordinate.
TEST(SortOnOrdinateTest, SelectionSortFixesTheOrderOfTies) {
  const auto patches = MakePatches({{"a", 1, 9, {}}, {"b", 1, 8, {}}, {"c", 0, 7, {}}});
  // The first pass swaps a and c; b then stays before a, whose x is not less.
  EXPECT_THAT(TCentroidTools::SortOnOrdinate(patches.get(), 'X'), ElementsAre("c", "b", "a"));
  // The y keys 9, 8 and 7 are distinct, so here the same order follows from the values alone.
  EXPECT_THAT(TCentroidTools::SortOnOrdinate(patches.get(), 'Y'), ElementsAre("c", "b", "a"));

  // These three patches order differently on the two ordinates, so the result shows which one was
  // read: 'x' yields the y order 1, 2, 3 and 'X' yields the x order 0, 5, 9.
  const auto byY = MakePatches({{"a", 0, 3, {}}, {"b", 9, 1, {}}, {"c", 5, 2, {}}});
  EXPECT_THAT(TCentroidTools::SortOnOrdinate(byY.get(), 'x'), ElementsAre("b", "c", "a"));
  EXPECT_THAT(TCentroidTools::SortOnOrdinate(byY.get(), 'X'), ElementsAre("a", "c", "b"));

  TPatches empty;
  EXPECT_THAT(TCentroidTools::SortOnOrdinate(&empty, 'X'), IsEmpty());
}

TEST(SortOnOrdinateTest, AxisCharactersAndTheTypedAxis) {
  const auto byY = MakePatches({{"a", 0, 3, {}}, {"b", 9, 1, {}}, {"c", 5, 2, {}}});
  EXPECT_EQ(TCentroidTools::SortOnOrdinate(byY.get(), Axis::X),
            TCentroidTools::SortOnOrdinate(byY.get(), 'X'));
  // 'Y', 'y' and the lower-case 'x' all mean y.
  for (const char axis : {'Y', 'y', 'x'}) {
    EXPECT_EQ(TCentroidTools::SortOnOrdinate(byY.get(), axis),
              TCentroidTools::SortOnOrdinate(byY.get(), Axis::Y))
        << axis;
  }
  // An unknown axis is refused with the character quoted in the message. The series call is
  // checked too, since it takes the same axis character and must refuse it as well.
  for (const char axis : {'Z', '1', ' '}) {
    EXPECT_THAT([&] { TCentroidTools::SortOnOrdinate(byY.get(), axis); },
                ThrowsMessage<std::invalid_argument>(std::string("The axis must be X or Y, not '") +
                                                     axis + "'"));
    EXPECT_THROW(TCentroidTools::GetSubpopulationMeans(byY.get(), 0.1, axis, true),
                 std::invalid_argument);
  }
}

// The straightforward selection sort over name order that the edge ordering must equal.
std::vector<std::string> SelectionSort(std::vector<std::string> names, std::vector<double> keys) {
  // Writing i + 1 < size() instead of i < size() - 1 matters for an empty list, where the unsigned
  // subtraction would wrap round and the loop would run out of bounds.
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    size_t least = i;
    for (size_t j = i + 1; j < names.size(); ++j) {
      // The strict comparison decides two things. Among equal keys the earliest index wins, and a
      // NaN compares false both ways, so it is never picked over the current least and, once it is
      // the least, nothing displaces it in that pass.
      if (keys[j] < keys[least]) least = j;
    }
    // Keys and names are swapped together; otherwise the later passes would compare keys that
    // belong to other names.
    std::swap(keys[i], keys[least]);
    std::swap(names[i], names[least]);
  }
  return names;
}

TEST(SortOnOrdinateTest, EqualsTheSelectionSortOnTiesAndNaN) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    // Between 0 and 39 patches, so the empty and the one-patch set come up as well.
    const int n = static_cast<int>(random() % 40);
    std::vector<testmodels::PatchData> data;
    for (int i = 0; i < n; ++i) {
      const unsigned pick = static_cast<unsigned>(random() % 10);
      // One pick in ten is NaN, and the rest fall on the few values from -2 to 2, so long runs of
      // ties are common. The two zeros compare equal and must therefore be treated as a tie
      // despite their different signs.
      const double key = pick == 0   ? kNaN
                         : pick == 1 ? -0.0
                         : pick == 2 ? 0.0
                                     : static_cast<double>(random() % 5) - 2;
      // Counting from 1000 gives all names four digits, so name order agrees with the order of
      // creation: p1000, p1001 and so on.
      data.push_back({"p" + std::to_string(1000 + i), key, -key, {}});
    }
    const auto patches = testmodels::MakePatches(data);
    std::vector<double> xs;
    // The keys are read back from the patch list, so that they line up with GetNames, the other
    // half of the reference sort's input.
    for (const TPatch* patch : patches->GetPatchList()) xs.push_back(patch->GetX());
    ASSERT_EQ(TCentroidTools::SortOnOrdinate(patches.get(), 'X'),
              SelectionSort(patches->GetNames(), xs))
        << "round " << round;
  }
}

// Patches p1..p4 along x with the given populations in 2000.
std::unique_ptr<TPatches> Line(double p1, double p2, double p3, double p4) {
  // The tables below choose populations that add up to 100, so a proportion of 0.25 means a target
  // of 25. The x values rise with the names, which makes p1 the start and p4 the end.
  return MakePatches({{"p1", 0, 0, {{2000, p1}}},
                      {"p2", 10, 0, {{2000, p2}}},
                      {"p3", 20, 0, {{2000, p3}}},
                      {"p4", 30, 0, {{2000, p4}}}});
}

// The gathered patches and their populations in 2000, in name order.
std::vector<std::pair<std::string, double>> Gathered(const TPatches* part) {
  std::vector<std::pair<std::string, double>> gathered;
  for (const TPatch* patch : part->GetPatchList()) {
    gathered.emplace_back(patch->GetName(), patch->GetYear(2000));
  }
  return gathered;
}

TEST(GetSubpopulationTest, GathersFromEitherEndUpToTheTarget) {
  const std::vector<std::string> order = {"p1", "p2", "p3", "p4"};
  using Want = std::vector<std::pair<std::string, double>>;
  struct Case {
    const char* name;
    std::unique_ptr<TPatches> patches;
    double proportion;
    bool fromStart;
    Want want;
  };
  // In the first case the target is 25: p1 gives its 10 and p2 is cut from 20 to the missing 15.
  // From the other end p4 alone covers it and is cut from 40 to 25. A target that is zero,
  // negative or NaN gathers nobody, and one above the total takes everyone uncut.
  Case cases[] = {
      {"crosses the target", Line(10, 20, 30, 40), 0.25, true, {{"p1", 10}, {"p2", 15}}},
      {"from the end", Line(10, 20, 30, 40), 0.25, false, {{"p4", 25}}},
      {"lands exactly", Line(20, 30, 10, 40), 0.5, true, {{"p1", 20}, {"p2", 30}}},
      {"zero before the target is kept", Line(0, 20, 30, 50), 0.1, true, {{"p1", 0}, {"p2", 10}}},
      {"proportion 0", Line(10, 20, 30, 40), 0, true, {}},
      {"negative proportion", Line(10, 20, 30, 40), -0.5, true, {}},
      {"NaN proportion", Line(10, 20, 30, 40), kNaN, true, {}},
      {"above 1 stops at the end",
       Line(10, 20, 30, 40),
       2,
       true,
       {{"p1", 10}, {"p2", 20}, {"p3", 30}, {"p4", 40}}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.patches->SetResolution(4);
    // The caller owns the returned set, hence the unique_ptr around each raw result.
    const std::unique_ptr<TPatches> part(
        TCentroidTools::GetSubpopulation(c.patches.get(), order, c.proportion, 2000, c.fromStart));
    const auto got = Gathered(part.get());
    // The sizes must agree before the loop indexes both lists; a mere expectation would let it
    // read past the shorter one.
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, c.want[i].first);
      // The tolerance is relative for populations above 1 and stays at 1e-12 below that, so a
      // wanted 0 still has a usable margin.
      EXPECT_NEAR(got[i].second, c.want[i].second, 1e-12 * std::max(1.0, c.want[i].second));
    }
    // The source was set to 4, yet the gathered set reports 1: the resolution is not carried over.
    EXPECT_DOUBLE_EQ(part->GetResolution(), 1.0);
  }
}

TEST(GetSubpopulationTest, PassesOverPatchesWithoutTheYearAndCopiesOneYear) {
  // Only a and b count in 2000, so the total is 40 and the target 20: a gives 10 and b is cut from
  // 30 to 10. The 100 that gap holds in 2001 must not enter the total.
  const auto patches = MakePatches({{"a", 1, 2, {{2000, 10}, {2001, 7}}},
                                    {"gap", 5, 5, {{2001, 100}}},
                                    {"b", 3, 4, {{2000, 30}}}});
  const std::unique_ptr<TPatches> part(
      TCentroidTools::GetSubpopulation(patches.get(), {"a", "gap", "b"}, 0.5, 2000, true));
  using Want = std::vector<std::pair<std::string, double>>;
  EXPECT_EQ(Gathered(part.get()), (Want{{"a", 10}, {"b", 10}}));
  // The gathered patch is a new object at the same place that holds just the requested year; the
  // 2001 value of a stays behind.
  TPatch* copy = part->GetPatch("a");
  EXPECT_NE(copy, patches->GetPatch("a"));
  EXPECT_THAT(copy->GetYearList(), ElementsAre(2000));
  EXPECT_DOUBLE_EQ(copy->GetX(), 1);

  EXPECT_THAT(
      [&] {
        // Proportion 1 sets the target at 40, so the 10 in a is not enough and the unknown name is
        // reached. The delete frees the result should the call return instead of throwing.
        delete TCentroidTools::GetSubpopulation(patches.get(), {"a", "zz"}, 1, 2000, true);
      },
      ThrowsMessage<std::runtime_error>("Patch does not exist"));
  // The temporary unique_ptr lives until the end of the full expression, so the count is read
  // before the set is freed.
  EXPECT_EQ(std::unique_ptr<TPatches>(
                TCentroidTools::GetSubpopulation(patches.get(), {}, 0.5, 2000, true))
                ->GetNumPatches(),
            0);
}

TEST(SubpopulationSeriesTest, CentresOfTheGatheredEdges) {
  const auto patches = MakePatches({{"a", 0, 5, {{2000, 10}}},
                                    {"b", 10, 5, {{2000, 30}, {2001, 4}}},
                                    {"c", 20, 5, {{2000, 60}}}});
  using C = testmodels::Contents_t;
  struct Case {
    const char* name;
    bool weighted;
    bool fromStart;
    C want;
  };
  // In 2000 the total is 100 and the target 25. From the low end that is 10 from a and 15 from b,
  // so the plain mean of x is (0 + 10) / 2 = 5 and the weighted one (0 * 10 + 10 * 15) / 25 = 6.
  // From the high end c covers it alone. In 2001 only b is recorded, so all four give its
  // position.
  const Case cases[] = {
      {"means, low end", false, true, {{2000, {5, 5}}, {2001, {10, 5}}}},
      {"weighted, low end", true, true, {{2000, {6, 5}}, {2001, {10, 5}}}},
      {"means, high end", false, false, {{2000, {20, 5}}, {2001, {10, 5}}}},
      {"weighted, high end", true, false, {{2000, {20, 5}}, {2001, {10, 5}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<TCentroids> series(
        c.weighted
            ? TCentroidTools::GetSubpopulationWeightedMeans(patches.get(), 0.25, 'X', c.fromStart)
            : TCentroidTools::GetSubpopulationMeans(patches.get(), 0.25, 'X', c.fromStart));
    const C got = testmodels::Contents(series.get());
    EXPECT_TRUE(testmodels::SameContents(got, c.want)) << testmodels::Show(got);
  }

  // A year with an empty subpopulation still gets its (NaN, NaN) point.
  const auto gap = MakePatches({{"a", 0, 0, {{2000, 1}, {2002, 1}}}});
  // No patch records 2001, but the year list runs without holes from 2000 to 2002, so the series
  // has to fill that year too.
  const std::unique_ptr<TCentroids> series(
      TCentroidTools::GetSubpopulationMeans(gap.get(), 0.5, 'Y', true));
  const C got = testmodels::Contents(series.get());
  EXPECT_TRUE(
      testmodels::SameContents(got, C{{2000, {0, 0}}, {2001, {kNaN, kNaN}}, {2002, {0, 0}}}))
      << testmodels::Show(got);
}

// The series are the centres of GetSubpopulation year by year, to the last bit, also
// with ties, zeros, negative populations and years that patches skip.
TEST(SubpopulationSeriesTest, EqualsTheCentresOfEachYearsSubpopulation) {
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    TPatches patches;
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) {
      // Coordinates come from five values per axis, which makes ties frequent, and the division by
      // 3 gives y values that binary fractions cannot hold exactly, so differences in rounding
      // would show.
      auto patch = std::make_unique<TPatch>("p" + std::to_string(random() % 20), "",
                                            static_cast<double>(random() % 5),
                                            static_cast<double>(random() % 5) / 3);
      for (long year = 0; year < 6; ++year) {
        // About a quarter of the years are left unrecorded, which differs from the recorded zero
        // set below.
        if (random() % 4 == 0) continue;
        const int kind = static_cast<int>(random() % 6);
        patch->SetYear(year, kind == 0   ? 0.0
                             : kind == 1 ? -1.5
                                         : static_cast<double>(random() % 100) / 7);
      }
      patches.AddPatch(patch.release());
    }
    // Tenths from 0 to 1.1, which covers gathering nobody, everybody and asking for more than
    // there is.
    const double proportion = static_cast<double>(random() % 12) / 10;
    const char axis = random() % 2 ? 'X' : 'Y';
    const bool fromStart = random() % 2;
    const std::unique_ptr<TCentroids> means(
        TCentroidTools::GetSubpopulationMeans(&patches, proportion, axis, fromStart));
    const std::unique_ptr<TCentroids> weighted(
        TCentroidTools::GetSubpopulationWeightedMeans(&patches, proportion, axis, fromStart));
    // One ordering serves all years, because a patch's coordinates do not depend on the year.
    const std::vector<std::string> order = TCentroidTools::SortOnOrdinate(&patches, axis);
    const std::vector<long> years = TCentroidTools::MakeYearList(&patches);
    // The lookups below need a point for each listed year, so the year lists are compared first
    // and a mismatch ends the test.
    ASSERT_EQ(means->GetYearList(), years);
    for (const long year : years) {
      const std::unique_ptr<TPatches> part(
          TCentroidTools::GetSubpopulation(&patches, order, proportion, year, fromStart));
      const std::unique_ptr<TPoint> mean(TCentroidTools::Means(part.get(), year));
      const std::unique_ptr<TPoint> weightedMean(TCentroidTools::WeightedMeans(part.get(), year));
      // NaN equals nothing, itself included, so two empty years need their own clause. Everything
      // else is compared without tolerance, so both routes must add up in the same order.
      auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
      ASSERT_TRUE(same(means->FindCoords(year)->X(), mean->X())) << round;
      ASSERT_TRUE(same(means->FindCoords(year)->Y(), mean->Y())) << round;
      ASSERT_TRUE(same(weighted->FindCoords(year)->X(), weightedMean->X())) << round;
      ASSERT_TRUE(same(weighted->FindCoords(year)->Y(), weightedMean->Y())) << round;
    }
  }
}

}  // namespace
