/*
 * Checks that MakeYearList gives one unbroken run of years, from the earliest to the latest over
 * the patches that have any, and refuses a span above its limit. The cases include both ends of
 * long, where plain arithmetic on years would overflow.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "analysis/TCentroidTools.h"

using namespace ternwick;

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Gives each year the value 1, as only the years matter here. The raw pointer goes straight to
// AddPatch.
TPatch* PatchWithYears(const std::string& name, std::initializer_list<long> years) {
  auto* patch = new TPatch(name, "", 0, 0);
  for (long year : years) patch->SetYear(year, 1);
  return patch;
}

TEST(MakeYearListTest, SpanCoversGapsAndEveryPatch) {
  TPatches one;
  one.AddPatch(PatchWithYears("a", {2000, 2002}));
  EXPECT_THAT(TCentroidTools::MakeYearList(&one), ElementsAre(2000, 2001, 2002));

  // The years of "a" lie inside those of "b", so "b" alone sets both ends: 2010 - 1990 + 1 = 21.
  TPatches two;
  two.AddPatch(PatchWithYears("a", {2000, 2005}));
  two.AddPatch(PatchWithYears("b", {1990, 2010}));
  const std::vector<long> years = TCentroidTools::MakeYearList(&two);
  ASSERT_EQ(years.size(), 21u);
  EXPECT_EQ(years.front(), 1990);
  EXPECT_EQ(years.back(), 2010);
}

TEST(MakeYearListTest, PatchesWithoutYearsTakeNoPart) {
  TPatches empty;
  EXPECT_THAT(TCentroidTools::MakeYearList(&empty), IsEmpty());

  TPatches noYears;
  noYears.AddPatch(PatchWithYears("a", {}));
  EXPECT_THAT(TCentroidTools::MakeYearList(&noYears), IsEmpty());

  // The patch without years sorts first and must not seed the span.
  noYears.AddPatch(PatchWithYears("b", {-3, -1}));
  EXPECT_THAT(TCentroidTools::MakeYearList(&noYears), ElementsAre(-3, -2, -1));
}

TEST(MakeYearListTest, SpanEndingAtTheLargestLongDoesNotOverflow) {
  // A loop that steps past its last year before comparing would overflow here.
  const long top = std::numeric_limits<long>::max();
  TPatches patches;
  patches.AddPatch(PatchWithYears("a", {top - 2, top}));
  EXPECT_THAT(TCentroidTools::MakeYearList(&patches), ElementsAre(top - 2, top - 1, top));
}

TEST(MakeYearListTest, SpanAboveTheLimitIsAnErrorWithoutTryingToAllocate) {
  TPatches patches;
  patches.AddPatch(PatchWithYears("a", {0, 2000000000}));
  EXPECT_THAT([&] { TCentroidTools::MakeYearList(&patches); },
              testing::ThrowsMessage<std::runtime_error>(
                  "The years from 0 to 2000000000 are too many to list (at most 10000000)"));
  TPatches widest;
  // The width 0 - min does not fit in a long, so the limit must hold without a plain subtraction.
  widest.AddPatch(PatchWithYears("a", {std::numeric_limits<long>::min(), 0}));
  EXPECT_THROW(TCentroidTools::MakeYearList(&widest), std::runtime_error);
  TPatches limit;
  // From 1 to kMaxYearSpan is exactly kMaxYearSpan years: the limit itself is allowed.
  limit.AddPatch(PatchWithYears("a", {1, TCentroidTools::kMaxYearSpan}));
  EXPECT_EQ(TCentroidTools::MakeYearList(&limit).size(),
            static_cast<size_t>(TCentroidTools::kMaxYearSpan));
}

}  // namespace
