// Population sums, occupied points, cleaning and the mean centroids.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include "TestModels.h"
#include "analysis/TCentroidTools.h"
#include "geometry/TPointTools.h"

using namespace ternwick;
using testmodels::TOwnedPoints;

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testmodels::MakePatches;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(SumPopulationsTest, AddsEveryRecordedValue) {
  // Negative records count with their sign, so 2000 adds up to 5 - 2 + 0 = 3.
  const auto patches = MakePatches(
      {{"a", 0, 0, {{2000, 5}, {2001, 1}}}, {"b", 0, 0, {{2000, -2}}}, {"c", 0, 0, {{2000, 0}}}});
  EXPECT_DOUBLE_EQ(TCentroidTools::SumPopulations(patches.get(), 2000), 3);
  // A year that nobody recorded sums to 0 and is not an error, just like an empty set of patches.
  EXPECT_DOUBLE_EQ(TCentroidTools::SumPopulations(patches.get(), 1999), 0);
  TPatches empty;
  EXPECT_DOUBLE_EQ(TCentroidTools::SumPopulations(&empty, 2000), 0);
  const auto withNaN = MakePatches({{"a", 0, 0, {{2000, 5}}}, {"b", 0, 0, {{2000, kNaN}}}});
  // One NaN record makes the whole sum NaN; it is not skipped.
  EXPECT_TRUE(std::isnan(TCentroidTools::SumPopulations(withNaN.get(), 2000)));
}

TEST(GetNonzeroPointsTest, TakesOnlyPositivePopulationsInNameOrder) {
  // The patches are listed out of name order on purpose. Zero, negative and NaN populations fail
  // the test for being positive, and e has no record for 2000 at all.
  const auto patches = MakePatches({{"d", 7, 7, {{2000, 1}}},
                                    {"a", 1, 1, {{2000, 3}}},
                                    {"b", 2, 2, {{2000, 0}}},
                                    {"c", 3, 3, {{2000, -1}}},
                                    {"e", 9, 9, {{2001, 4}}},
                                    {"f", 1, 1, {{2000, kNaN}}},
                                    {"g", 7, 7, {{2000, 2}}}});
  // The points returned are the caller's to free, which the wrapper does when it goes out of
  // scope.
  const TOwnedPoints points(TCentroidTools::GetNonzeroPoints(patches.get(), 2000));
  ASSERT_EQ(points.Get().size(), 3u);  // a, d, g; duplicates of location kept
  EXPECT_DOUBLE_EQ(points.Get()[0]->X(), 1);
  EXPECT_DOUBLE_EQ(points.Get()[1]->X(), 7);
  EXPECT_DOUBLE_EQ(points.Get()[2]->X(), 7);
  EXPECT_TRUE(TOwnedPoints(TCentroidTools::GetNonzeroPoints(patches.get(), 1990)).Get().empty());
}

TEST(CleanPatchesTest, KeepsPatchesWithARunOfNonzeroYears) {
  // Years 1..5 unless noted; names say what is expected at run length 3.
  const auto patches =
      MakePatches({{"keep", 0, 0, {{1, 5}, {2, 0}, {3, 2}, {4, 2}, {5, 2}}},
                   {"drop", 0, 0, {{1, 5}, {2, 0}, {3, 2}, {4, 2}, {5, 0}}},
                   {"negative", 0, 0, {{1, -1}, {2, -1}, {3, kNaN}}},
                   {"gappy", 0, 0, {{1, 1}, {2, 1}, {5, 1}}},  // 2 and 5 are adjacent
                   {"short", 0, 0, {{1, 1}, {2, 1}}},
                   {"zeros", 0, 0, {{1, 0}}},
                   {"none", 0, 0, {}}});
  struct Case {
    long n;
    std::vector<std::string> kept;
  };
  // At length 3 keep passes with its years 3 to 5, while drop never gets beyond two in a row.
  // Negative and NaN values count as nonzero, so that patch has a run of three. Length 0 asks for
  // nothing and keeps even the patch without records, but lengths below 0 keep nobody. No patch
  // has six records, so 6 keeps none.
  const Case cases[] = {
      {3, {"gappy", "keep", "negative"}},
      {1, {"drop", "gappy", "keep", "negative", "short"}},
      {0, {"drop", "gappy", "keep", "negative", "none", "short", "zeros"}},
      {-1, {}},
      {6, {}},
      {std::numeric_limits<long>::min(), {}},
  };
  // An unusual value, so that a set left at some default resolution would be noticed.
  patches->SetResolution(2.5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const std::unique_ptr<TPatches> cleaned(TCentroidTools::CleanPatches(patches.get(), c.n));
    EXPECT_EQ(cleaned->GetNames(), c.kept);
    EXPECT_DOUBLE_EQ(cleaned->GetResolution(), 2.5);
  }
}

// Independence is tried in both ways it could fail: a write to the copy must not reach the source,
// and freeing the cleaned set must not free the patches of the source.
TEST(CleanPatchesTest, CopiesAreIndependentOfTheSource) {
  const auto patches = MakePatches({{"a", 1, 2, {{1, 5}}}});
  std::unique_ptr<TPatches> cleaned(TCentroidTools::CleanPatches(patches.get(), 1));
  TPatch* copy = cleaned->GetPatch("a");
  EXPECT_NE(copy, patches->GetPatch("a"));
  copy->SetYear(1, 99);
  EXPECT_DOUBLE_EQ(patches->GetPatch("a")->GetYear(1), 5);
  cleaned.reset();
  EXPECT_DOUBLE_EQ(patches->GetPatch("a")->GetX(), 1);

  // Even with nothing to copy, the resolution is carried over.
  TPatches empty;
  empty.SetResolution(3);
  const std::unique_ptr<TPatches> none(TCentroidTools::CleanPatches(&empty, 2));
  EXPECT_EQ(none->GetNumPatches(), 0);
  EXPECT_DOUBLE_EQ(none->GetResolution(), 3);
}

// The plain and the weighted centre are wanted side by side, because they treat zero and negative
// populations differently. NaN stands for a year that has no centre.
struct CentroidCase {
  const char* name;
  std::vector<testmodels::PatchData> patches;
  double meanX, meanY, weightedX, weightedY;
};

TEST(CentroidTest, MeansCountOccupiedPatchesAndWeightedMeansWeighEveryRecord) {
  // In the mixed case the plain mean is taken over a and b, (0 + 10) / 2 = 5, and the weighted one
  // is (0 * 1 + 10 * 3) / 4 = 7.5. A negative population is left out of the plain mean but keeps
  // its weight in the other: (0 * 2 - 10 * 1) / (2 - 1) = -10, which lies outside the patches. Two
  // equal huge weights must give the midpoint, although their sum exceeds the largest double.
  const CentroidCase cases[] = {
      {"mixed",
       {{"a", 0, 0, {{2000, 1}}}, {"b", 10, 0, {{2000, 3}}}, {"c", 100, 100, {{2000, 0}}}},
       5,
       0,
       7.5,
       0},
      {"single", {{"a", 2, 6, {{2000, 4}}}}, 2, 6, 2, 6},
      {"all zero", {{"a", 2, 6, {{2000, 0}}}, {"b", 1, 1, {{2000, 0}}}}, kNaN, kNaN, kNaN, kNaN},
      {"year not recorded", {{"a", 2, 6, {{1999, 4}}}}, kNaN, kNaN, kNaN, kNaN},
      {"negative weight", {{"a", 0, 0, {{2000, 2}}}, {"b", 10, 0, {{2000, -1}}}}, 0, 0, -10, 0},
      // The plain sums would overflow: the weighted centroid is still the patch itself.
      {"a population near the largest double", {{"a", 3, 7, {{2000, 1e308}}}}, 3, 7, 3, 7},
      {"two huge populations",
       {{"a", 0, 0, {{2000, 1.5e308}}}, {"b", 10, 4, {{2000, 1.5e308}}}},
       5,
       2,
       5,
       2},
  };
  for (const CentroidCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto patches = MakePatches(c.patches);
    const std::unique_ptr<TPoint> mean(TCentroidTools::Means(patches.get(), 2000));
    const std::unique_ptr<TPoint> weighted(TCentroidTools::WeightedMeans(patches.get(), 2000));
    // A plain equality would reject the NaN cases, so the comparison goes through a helper that
    // accepts NaN for NaN.
    EXPECT_TRUE(testmodels::Same(mean->X(), c.meanX)) << mean->X();
    EXPECT_TRUE(testmodels::Same(mean->Y(), c.meanY)) << mean->Y();
    EXPECT_TRUE(testmodels::Same(weighted->X(), c.weightedX)) << weighted->X();
    EXPECT_TRUE(testmodels::Same(weighted->Y(), c.weightedY)) << weighted->Y();
  }
}

TEST(CentroidTest, SeriesHaveOnePointPerYearOfTheYearList) {
  // Nobody records 2001, but the year list has no holes, so the series hold a NaN point there. In
  // 2002 only a is recorded and both centres fall on it.
  const auto patches =
      MakePatches({{"a", 0, 0, {{2000, 1}, {2002, 1}}}, {"b", 10, 20, {{2000, 3}}}});
  const std::unique_ptr<TCentroids> means(TCentroidTools::Means(patches.get()));
  const std::unique_ptr<TCentroids> weighted(TCentroidTools::WeightedMeans(patches.get()));
  // Series made from patches start without a name.
  EXPECT_EQ(means->GetName(), "");
  EXPECT_EQ(weighted->GetName(), "");
  using C = testmodels::Contents_t;
  EXPECT_TRUE(testmodels::SameContents(testmodels::Contents(means.get()),
                                       C{{2000, {5, 10}}, {2001, {kNaN, kNaN}}, {2002, {0, 0}}}));
  EXPECT_TRUE(testmodels::SameContents(testmodels::Contents(weighted.get()),
                                       C{{2000, {7.5, 15}}, {2001, {kNaN, kNaN}}, {2002, {0, 0}}}));

  TPatches empty;
  EXPECT_THAT(std::unique_ptr<TCentroids>(TCentroidTools::Means(&empty))->GetYearList(), IsEmpty());
}

}  // namespace

namespace {

TEST(NullArgumentTest, EveryEntryPointNamesTheNullParameter) {
  // Valid objects for the arguments that are not under test, so that the null is the sole reason
  // for a refusal.
  TCentroids series("");
  TPoint point(0, 0);
  TPatch patch("A", "", 0, 0);
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  // Each message gives class, method and parameter, and for lists the index of the null element.
  // In GetDiffs the first series is valid, so the report must be about b. The returned pointers
  // are ignored because none of these calls is expected to return.
  const Case cases[] = {
      {[] { TCentroidTools::MakeYearList(nullptr); },
       "TCentroidTools::MakeYearList: patches is null"},
      {[] { TCentroidTools::SumPopulations(nullptr, 1); },
       "TCentroidTools::SumPopulations: patches is null"},
      {[] { TCentroidTools::CleanPatches(nullptr, 1); },
       "TCentroidTools::CleanPatches: patches is null"},
      {[] { TCentroidTools::Means(nullptr); }, "TCentroidTools::Means: patches is null"},
      {[] { TCentroidTools::GetSubpopulation(nullptr, {}, 0.1, 1, true); },
       "TCentroidTools::GetSubpopulation: patches is null"},
      {[] { TCentroidTools::GetSubpopulationWeightedMeans(nullptr, 0.1, 'Y', true); },
       "TCentroidTools::GetSubpopulationWeightedMeans: patches is null"},
      {[] { TCentroidTools::MedianSmoothing(nullptr, 3); },
       "TCentroidTools::MedianSmoothing: series is null"},
      {[&] { TCentroidTools::GetDiffs(&series, nullptr); }, "TCentroidTools::GetDiffs: b is null"},
      {[] { TCentroidTools::GetRangeCoordShifts(nullptr, 0); },
       "TCentroidTools::GetRangeCoordShifts: c is null"},
      {[] { TCentroidTools::GetMCPAreas(nullptr); },
       "TCentroidTools::GetMCPAreas: patches is null"},
      {[&] { TPointTools::Theta(&point, nullptr); }, "TPointTools::Theta: p2 is null"},
      {[&] {
         // A valid point comes first, so the reported index 1 shows that the elements are checked
         // one by one and not just the first.
         TPointTools::FindConvexHull(std::vector<TPoint*>{&point, nullptr});
       },
       "TPointTools::FindConvexHull: points[1] is null"},
      {[&] { TPointTools::FindCentroid({nullptr}); },
       "TPointTools::FindCentroid: points[0] is null"},
      {[&] { point.Distance(nullptr); }, "TPoint::Distance: other is null"},
      {[&] { patch.DeepClone(nullptr); }, "TPatch::DeepClone: target is null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Both the exception type and the full text must match, so rewording a message or renaming a
    // parameter in it means changing this table as well.
    EXPECT_THAT(c.call, testing::ThrowsMessage<std::invalid_argument>(c.message));
  }
}

}  // namespace
