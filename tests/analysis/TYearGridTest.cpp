/*
 * Builds small patch collections by hand and checks the grid of years by patches made from them:
 * which years get a row, how the columns are ordered and how a gap differs from a stored NaN. The
 * patches are added first, then the grid is built from the collection and read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "analysis/TYearGrid.h"

using namespace ternwick;

namespace {

TEST(TYearGridTest, RowsHoldEveryPatchInNameOrderAndTellMissingFromNaN) {
  TPatches patches;
  auto late = std::make_unique<TPatch>("b", "", 3, 4);
  late->SetYear(2002, 7);
  late->SetYear(2004, std::nan(""));  // stored NaN, with a gap before it
  auto early = std::make_unique<TPatch>("a", "", 1, 2);
  early->SetYear(2001, 5);
  early->SetYear(2002, -1);
  patches.AddPatch(late.release());
  patches.AddPatch(early.release());
  patches.AddPatch(new TPatch("c", "", 9, 9));  // no years: a column of missing values

  const TYearGrid grid(&patches);
  // No patch holds 2003, yet it gets a row: the years run unbroken from the earliest to the
  // latest.
  ASSERT_EQ(grid.Years(), (std::vector<long>{2001, 2002, 2003, 2004}));
  ASSERT_EQ(grid.NumPatches(), 3u);
  EXPECT_EQ(grid.Points()[0].X(), 1);  // "a" first
  struct Cell {
    size_t row, patch;
    bool has;
    double value;  // NaN: expect NaN
  };
  const double none = std::nan("");
  // In row 3 patch 1 has the stored NaN and patch 0 has nothing; both read as NaN, so only Has
  // tells them apart.
  const Cell cells[] = {{0, 0, true, 5},    {0, 1, false, none}, {1, 0, true, -1},
                        {1, 1, true, 7},    {2, 1, false, none}, {3, 0, false, none},
                        {3, 1, true, none}, {3, 2, false, none}};
  for (const Cell& c : cells) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << ", patch " << c.patch);
    EXPECT_EQ(grid.Has(c.row, c.patch), c.has);
    const double value = grid.Row(c.row)[c.patch];
    // NaN compares unequal to itself, so it needs its own test.
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(value));
    } else {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(TYearGridTest, EmptyCollectionsGiveNoRows) {
  TPatches none;
  EXPECT_TRUE(TYearGrid(&none).Years().empty());
  TPatches yearless;
  yearless.AddPatch(new TPatch("a", "", 0, 0));
  const TYearGrid grid(&yearless);
  EXPECT_TRUE(grid.Years().empty());
  EXPECT_EQ(grid.NumPatches(), 1u);
  EXPECT_THROW(TYearGrid(nullptr), std::invalid_argument);
}

}  // namespace
