#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "TestModels.h"
#include "tables/TRangeTables.h"
#include "tables/TTableReader.h"

using namespace ternwick;

namespace {

// Three patches in a line, one a map unit apart, over three years; nobody lives
// anywhere in the middle year.
//   A (0, 0): 10 0 30     B (1, 0): 20 0 0     C (2, 0): 30 0 10
const char kLine[] =
    "Line model\nA,0,0,a.KCH\nB,1,0,b.KCH\nC,2,0,c.KCH\nMigration\nPop. ALL\n60 0\n0 0\n40 0\n"
    "Pop. 1\n10 0\n0 0\n30 0\nPop. 2\n20 0\n0 0\n0 0\nPop. 3\n30 0\n0 0\n10 0\n";

// The metrics table of `model` (the line model by default) with `settings`, as the
// packages get it.
TTable Metrics(TRangeSettings settings, const char* model = kLine) {
  const std::string path = testmodels::TempPath("_line.mp");
  std::ofstream(path, std::ios::binary) << model;
  settings.startYear = 2000;
  const TTableReader::Result result =
      TTableReader::Read({path}, TRangeTable::kMetrics, settings, 1, true);
  EXPECT_TRUE(result.failures.empty());
  return result.table;
}

// Column `name` of `table` as numbers, NaN where missing.
std::vector<double> Column(const TTable& table, const std::string& name) {
  for (const TTable::Column& column : table.columns) {
    if (column.name != name) continue;
    if (column.kind == TCell::kNumber) {
      return std::vector<double>(column.values.begin(), column.values.end());
    }
    std::vector<double> values;
    for (const int64_t v : column.wholes) {
      values.push_back(v == TTable::kMissingWhole ? NAN : static_cast<double>(v));
    }
    return values;
  }
  ADD_FAILURE() << "no column " << name;
  return {};
}

void ExpectCells(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    if (std::isnan(want[i])) {
      EXPECT_TRUE(std::isnan(got[i])) << "row " << i;
    } else {
      EXPECT_DOUBLE_EQ(got[i], want[i]) << "row " << i;
    }
  }
}

// Collinear patches have no hull area, so the extent of occurrence is the area of
// occupancy; an empty year occupies no cell.
TEST(TRangeTablesTest, ExtentOfOccurrenceIsNeverBelowTheAreaOfOccupancy) {
  TRangeSettings settings;
  settings.SetAooCell(1, "aoo_cell");
  const TTable table = Metrics(settings);
  ExpectCells(Column(table, "mcp_area"), {0, 0, 0});
  ExpectCells(Column(table, "aoo_cells"), {3, 0, 2});
  ExpectCells(Column(table, "aoo"), {3, 0, 2});
  ExpectCells(Column(table, "eoo"), {3, 0, 2});
  // Patches a whole cell apart never share a cell, however the grid is shifted.
  ExpectCells(Column(table, "aoo_min"), {3, 0, 2});
  // Without a cell size or an AOO cell there is no AOO, and the EOO is the hull's area.
  const TTable plain = Metrics(TRangeSettings());
  ExpectCells(Column(plain, "aoo"), {NAN, NAN, NAN});
  ExpectCells(Column(plain, "eoo"), {0, 0, 0});
  // With a cell size the cell is 2 km: the line of 2 km between patches, scaled.
  TRangeSettings scaled;
  scaled.SetCellSize(2, "cell_size");
  ExpectCells(Column(Metrics(scaled), "aoo_cells"), {3, 0, 2});
}

TEST(TRangeTablesTest, QuantileEdgesAndABearingOf90) {
  TRangeSettings settings;
  settings.SetQuantiles(std::vector<double>{0.1, 0.5, 0.9}, "quantiles");
  settings.SetAlong(90, "along");
  const TTable table = Metrics(settings);
  // 2000: weights 10, 20, 30 at x = 0, 1, 2; 2002: 30 at 0 and 10 at 2.
  ExpectCells(Column(table, "x_q10"), {0, NAN, 0});
  ExpectCells(Column(table, "x_q50"), {1, NAN, 0});
  ExpectCells(Column(table, "x_q90"), {2, NAN, 2});
  ExpectCells(Column(table, "y_q50"), {0, NAN, 0});
  for (const char* q : {"10", "50", "90"}) {
    SCOPED_TRACE(q);
    ExpectCells(Column(table, std::string("along_q") + q), Column(table, std::string("x_q") + q));
  }
}

TEST(TRangeTablesTest, TurnoverOverAYearWithoutPopulation) {
  const TTable table = Metrics(TRangeSettings());
  ExpectCells(Column(table, "colonised"), {NAN, 0, 2});
  ExpectCells(Column(table, "lost"), {NAN, 3, 0});
  ExpectCells(Column(table, "jaccard_first"), {NAN, 0, 2.0 / 3});
  // 2002 against 2000: shares 0.75, 0, 0.25 against 1/6, 1/3, 1/2.
  ExpectCells(Column(table, "schoener_first"),
              {NAN, NAN, 1 - 0.5 * (0.75 - 1.0 / 6 + 1.0 / 3 + 0.5 - 0.25)});
}

// Two patches 1.7 apart on a grid of cells of side 2: the unshifted grid and the
// quarter-cell shifts part them; only the half-cell shift (boundaries at 1 and 3) holds
// both in one cell. An area is cells times the cell's side squared.
TEST(TRangeTablesTest, TheSmallestAreaOfOccupancyTriesEveryQuarterCellShift) {
  const char pair[] =
      "Pair model\nA,1.2,1.2,a.KCH\nB,2.9,1.2,b.KCH\nMigration\nPop. ALL\n2 0\nPop. 1\n1 0\n"
      "Pop. 2\n1 0\n";
  TRangeSettings settings;
  settings.SetAooCell(2, "aoo_cell");
  const TTable table = Metrics(settings, pair);
  ExpectCells(Column(table, "aoo_cells"), {2});
  ExpectCells(Column(table, "aoo"), {8});
  ExpectCells(Column(table, "aoo_min"), {4});
}

// A patch at or below the occupation threshold has no weight in the quantile edges.
TEST(TRangeTablesTest, QuantileEdgesWeighOnlyOccupiedPatches) {
  TRangeSettings settings;
  settings.SetQuantiles(std::vector<double>{0.1, 0.5, 0.9}, "quantiles");
  settings.SetOccupiedAbove(15, "occupied_above");
  const TTable table = Metrics(settings);
  // 2000: A (10) is left out, so weights 20 and 30 at x = 1 and 2; 2002: only A (30).
  ExpectCells(Column(table, "x_q10"), {1, NAN, 0});
  ExpectCells(Column(table, "x_q50"), {2, NAN, 0});
  ExpectCells(Column(table, "x_q90"), {2, NAN, 0});
}

}  // namespace
