/*
 * Checks the area of the convex hull around the patches whose population is positive in a given
 * year. Each table case is computed twice, by the single-year and by the all-years function, and
 * both must give the wanted area. The all-years function returns bare numbers, so an area is tied
 * to its year by its position in the year list. Hulls without an interior count as zero, not as an
 * error.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "TestModels.h"
#include "analysis/TCentroidTools.h"

using namespace ternwick;

using ::testing::DoubleNear;
using ::testing::IsEmpty;
using ::testing::Pointwise;
using testmodels::MakePatches;

namespace {

TEST(MCPAreaTest, AreaOfTheOccupiedPatches) {
  struct Case {
    const char* name;
    std::unique_ptr<TPatches> patches;
    double want;
  };
  // The first hull runs through (1,0), (3,1), (2,3) and (0,2); its cross products 1, 7, 4 and -2
  // add up to 10, and half of that is 5. In the unoccupied case a right triangle with legs 4 and 3
  // remains, so 6.
  Case cases[] = {
      {"quadrilateral",
       MakePatches({{"a", 1, 0, {{2000, 1}}},
                    {"b", 3, 1, {{2000, 1}}},
                    {"c", 2, 3, {{2000, 1}}},
                    {"d", 0, 2, {{2000, 1}}}}),
       5},
      {"inner point changes nothing",
       MakePatches({{"a", 1, 0, {{2000, 1}}},
                    {"b", 3, 1, {{2000, 1}}},
                    {"c", 2, 3, {{2000, 1}}},
                    {"d", 0, 2, {{2000, 1}}},
                    {"e", 1.5, 1.5, {{2000, 1}}}}),
       5},
      {"unit square, origin first in name order",
       MakePatches({{"a", 0, 0, {{2000, 1}}},
                    {"b", 1, 0, {{2000, 1}}},
                    {"c", 1, 1, {{2000, 1}}},
                    {"d", 0, 1, {{2000, 1}}}}),
       1},
      {"unit square, origin last",
       MakePatches({{"a", 1, 0, {{2000, 1}}},
                    {"b", 1, 1, {{2000, 1}}},
                    {"c", 0, 1, {{2000, 1}}},
                    {"d", 0, 0, {{2000, 1}}}}),
       1},
      {"unoccupied patches take no part",
       MakePatches({{"a", 0, 0, {{2000, 1}}},
                    {"b", 4, 0, {{2000, 1}}},
                    {"c", 0, 3, {{2000, 2}}},
                    {"far", 100, 100, {{2000, 0}}},
                    {"neg", -50, 9, {{2000, -1}}},
                    {"other year", 50, 50, {{1999, 5}}}}),
       6},
      {"one occupied patch", MakePatches({{"a", 3, 3, {{2000, 1}}}}), 0},
      {"collinear patches",
       MakePatches({{"a", 0, 0, {{2000, 1}}}, {"b", 1, 1, {{2000, 1}}}, {"c", 2, 2, {{2000, 1}}}}),
       0},
      {"nobody", MakePatches({{"a", 3, 3, {{2000, 0}}}}), 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(TCentroidTools::GetMCPArea(c.patches.get(), 2000), c.want, 1e-9);
    // The areas of all years, taken from one sort of the patches, agree.
    const std::vector<long> years = TCentroidTools::MakeYearList(c.patches.get());
    const std::vector<double> areas = TCentroidTools::GetMCPAreas(c.patches.get());
    // The position found is used as an index, so each case must record 2000 in some patch. With
    // the 1999 record of one case the year sits at index 1, not 0.
    const auto at = std::find(years.begin(), years.end(), 2000L) - years.begin();
    EXPECT_NEAR(areas[static_cast<size_t>(at)], c.want, 1e-9);
  }
}

TEST(MCPAreaTest, OneAreaPerEntryOfTheYearList) {
  // In 2000 the three patches span a right triangle with legs of 2, area 2. Nobody records 2001
  // and 2002, which still get their zeros, and in 2003 only a and b are occupied, which leaves a
  // line.
  const auto patches = MakePatches({{"a", 0, 0, {{2000, 1}, {2003, 1}}},
                                    {"b", 2, 0, {{2000, 1}, {2003, 1}}},
                                    {"c", 0, 2, {{2000, 1}, {2003, 0}}}});
  EXPECT_THAT(TCentroidTools::GetMCPAreas(patches.get()),
              Pointwise(DoubleNear(1e-9), std::vector<double>{2, 0, 0, 0}));
  TPatches empty;
  EXPECT_THAT(TCentroidTools::GetMCPAreas(&empty), IsEmpty());
}

}  // namespace
