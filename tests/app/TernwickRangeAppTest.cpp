/*
 * Runs the range program inside the test process with argument lists and checks its exit status,
 * tables, notes and error messages. Small models written as strings give metrics that can be
 * worked out by hand, while the example run and the reader's fixtures supply full results. The
 * text of a table goes from the program into string streams, and helpers then cut it into columns,
 * rows or sums. Several tests alter a copy of the example run, such as its length, its time step
 * or its harvest, and compare the tables of the copy with those of the original.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "TestModels.h"
#include "app/TernwickRangeApp.h"
#include "tables/TTableCatalog.h"

using namespace ternwick;

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Three patches over three years; every metric below was worked out by hand.
//   A (0, 0):  10 10  0     B (10, 0): 30 0 5     C (0, 20): 60 10 5
const char kTinyModel[] =
    "Tiny model\nA,0,0,a.KCH\nB,10,0,b.KCH\nC,0,20,c.KCH\nMigration\nPop. ALL\n100\n20\n10\n"
    "Pop. 1\n10 0\n10 0\n0 0\nPop. 2\n30 0\n0 0\n5 0\nPop. 3\n60 0\n10 0\n5 0\n";

// The time step is absent here because FirstColumns removes it; these are the 14 fields that its
// default count keeps.
const char kHeader[] =
    "year,total,occupied,mean_x,mean_y,weighted_x,weighted_y,low_x,low_y,high_x,high_y,"
    "mcp_area,shift_x,shift_y\n";

std::string TinyFile() {
  const std::string path = testmodels::TempPath("_tiny.mp");
  // The temporary stream closes at the end of the statement, so the model is completely on disk
  // when the path is returned.
  std::ofstream(path, std::ios::binary) << kTinyModel;
  return path;
}

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Usage errors and library failures come back as a status and text like a normal run, so a test
// can check the three together.
Outcome Range(std::vector<std::string> args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunTernwickRange(args, out, err);
  return {status, out.str(), err.str()};
}

// The first `count` comma-separated fields of every line after the time step (the second):
// the year and the metrics before the movement columns.
std::string FirstColumns(const std::string& csv, size_t count = 14) {
  std::istringstream lines(csv);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    // Cuts from the first comma up to the second, which turns "2000,1,100,3" into "2000,100,3".
    // The header loses its time_step name in the same way.
    const size_t first = line.find(',');
    if (first != std::string::npos) line.erase(first, line.find(',', first + 1) - first);
    size_t at = 0;
    for (size_t field = 0; field < count && at != std::string::npos; ++field) {
      // The first search starts at position 0 and later ones just past the comma found before.
      // After `count` rounds `at` is the comma that ends the last wanted field; a line with fewer
      // commas gives npos, and substr then keeps the line whole.
      at = line.find(',', at == 0 && field == 0 ? 0 : at + 1);
    }
    kept += line.substr(0, at) + "\n";
  }
  return kept;
}

// The default row for 2000 can be traced from the model. The plain centroid is (10/3, 20/3); the
// weighted one is (30 * 10 / 100, 60 * 20 / 100) = (3, 12). A tenth of 100 is 10, which A alone
// supplies at the low edge (0, 0) and C at the high edge (0, 20). The triangle has an area of 10 *
// 20 / 2 = 100. In 2001 the weighted centroid is (0, 10), hence a shift of -3 and -2.
TEST(TernwickRangeAppTest, EachOptionChangesWhatItShould) {
  const std::string file = TinyFile();
  // Smoothing acts on the centroids and edges, while total, occupied and mcp_area keep their raw
  // values. The weighted x of the three years is 3, 0, 5. "mean:2" averages a year with the next
  // and gives 1.5, 2.5 and NA; "median:3" needs a neighbour on both sides and gives NA, 3, NA;
  // "exp:0.5" starts at 3 and goes on to 1.5 and 3.25. The shifts are taken from the smoothed
  // positions.
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string rows;
  };
  // With half the population gathered along x, the target in 2000 is 50. From the low side A gives
  // 10 and C, also at x = 0, gives 40, so y is 40 * 20 / 50 = 16. From the high side B gives 30
  // and C 20, so the edge is (6, 8). With "--clean 2" B's two stays of one year are dropped, also
  // from the total: 2000 falls from 100 to 70.
  const Case cases[] = {
      {"defaults: low and high edge along y, shift from the second year",
       {},
       "2000,100,3,3.3333333333333335,6.666666666666667,3,12,0,0,0,20,100,NA,NA\n"
       "2001,20,2,0,10,0,10,0,0,0,20,0,-3,-2\n"
       "2002,10,2,5,10,5,10,10,0,0,20,0,5,0\n"},
      {"edges along x gathering half",
       {"--axis", "X", "--proportion=0.5"},
       "2000,100,3,3.3333333333333335,6.666666666666667,3,12,0,16,6,8,100,NA,NA\n"
       "2001,20,2,0,10,0,10,0,0,0,20,0,-3,-2\n"
       "2002,10,2,5,10,5,10,0,20,10,0,0,5,0\n"},
      {"cleaning drops B",
       {"--clean", "2"},
       "2000,70,2,0,10,0,17.142857142857142,0,0,0,20,0,NA,NA\n"
       "2001,20,2,0,10,0,10,0,0,0,20,0,0,-7.142857142857142\n"
       "2002,5,1,0,20,0,20,0,20,0,20,0,0,10\n"},
      {"moving mean leaves the last year empty",
       {"--smooth", "mean:2"},
       "2000,100,3,1.6666666666666667,8.333333333333334,1.5,11,0,0,0,20,100,NA,NA\n"
       "2001,20,2,2.5,10,2.5,10,5,0,0,20,0,1,-1\n"
       "2002,10,2,NA,NA,NA,NA,NA,NA,NA,NA,0,NA,NA\n"},
      {"running median of three keeps the middle year",
       {"--smooth", "median:3"},
       "2000,100,3,NA,NA,NA,NA,NA,NA,NA,NA,100,NA,NA\n"
       "2001,20,2,3.3333333333333335,10,3,10,0,0,0,20,0,NA,NA\n"
       "2002,10,2,NA,NA,NA,NA,NA,NA,NA,NA,0,NA,NA\n"},
      {"exponential smoothing",
       {"--smooth", "exp:0.5"},
       "2000,100,3,3.3333333333333335,6.666666666666667,3,12,0,0,0,20,100,NA,NA\n"
       "2001,20,2,1.6666666666666667,8.333333333333334,1.5,11,0,0,0,20,0,-1.5,-1\n"
       "2002,10,2,3.333333333333333,9.166666666666668,3.25,10.5,5,0,0,20,0,1.75,-0.5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.options;
    args.push_back(file);
    args.push_back("2000");
    const Outcome run = Range(args);
    EXPECT_EQ(run.status, 0);
    // A valid run must leave the error stream empty, so a stray note fails the case as well.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(FirstColumns(run.out), kHeader + c.rows);
  }
}

TEST(TernwickRangeAppTest, DistancesSpeedsAndBearingsInRealUnits) {
  // One patch moves 3 along +x and 4 toward the top of the map (-y, rows growing
  // downward) from 2000 to 2001, then stands still, then moves again two years later.
  const std::string path = testmodels::TempPath("_moving.mp");
  // The occupied patch is A in 2000, B in 2001 and 2002 and C in 2003. With a single patch
  // occupied, the weighted centroid is simply that patch's position.
  std::ofstream(path, std::ios::binary)
      << "A,0,10,a.KCH\nB,3,6,b.KCH\nC,9,6,c.KCH\nMigration\nPop. ALL\n1\n1\n1\n1\n"
         "Pop. 1\n5 0\n0 0\n0 0\n0 0\nPop. 2\n0 0\n5 0\n5 0\n0 0\nPop. 3\n0 0\n0 0\n0 0\n5 0\n";
  const Outcome run = Range({path, "2000"});
  ASSERT_EQ(run.status, 0);
  std::istringstream lines(run.out);
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
    rows.push_back(fields);
  }
  // The reference points into `rows`, so it is taken once the vector has stopped growing.
  const std::vector<std::string>& header = rows[0];
  // Columns are looked up by name, so a new column elsewhere does not disturb this test. An
  // unknown name would give the header's size, which is no valid index.
  auto column = [&](const std::string& name) {
    return static_cast<size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  const size_t distance = column("weighted_distance");
  const size_t speed = column("weighted_speed");
  const size_t bearing = column("weighted_bearing");
  const size_t displacement = column("weighted_displacement");
  EXPECT_EQ(rows[1][distance], "NA");
  EXPECT_EQ(rows[1][displacement], "0");
  EXPECT_EQ(rows[2][distance], "5");
  EXPECT_EQ(rows[2][speed], "5");
  // Bearings run clockwise from the top of the map: 3 to the east and 4 to the north give atan(3 /
  // 4), about 36.87 degrees.
  EXPECT_NEAR(std::stod(rows[2][bearing]), 36.86989764584402, 1e-9);
  EXPECT_EQ(rows[3][distance], "0");
  EXPECT_EQ(rows[3][bearing], "NA");  // no movement, no direction
  EXPECT_EQ(rows[4][bearing], "90");  // due east
  // Displacement is measured from the first year's position and not added up along the path: from
  // (0, 10) to (9, 6) it is sqrt(81 + 16), about 9.849.
  EXPECT_EQ(rows[4][displacement], "9.848857801796104");

  // In kilometres with cells of 0.5 km, and with y up: 4 toward -y is now south.
  const Outcome km = Range({"--cell-size", "0.5", "--unit", "KM", "--y-up", path, "2000"});
  // Halved coordinates put A at (0, 5) and B at (1.5, 3), so the shift is (1.5, -2) and the
  // distance 2.5. With y pointing up, the same move heads south-east, and the bearing becomes 180
  // - 36.87 = 143.13.
  ASSERT_EQ(km.status, 0);
  EXPECT_THAT(km.out, HasSubstr("\n2001,2,5,1,1.5,3,1.5,3,1.5,3,1.5,3,0,1.5,-2,2.5,2.5,"));
  EXPECT_THAT(km.out, HasSubstr(",2.5,2.5,143.13010235415598,"));
  const Outcome json = Range({"--format", "json", path, "2000"});
  EXPECT_THAT(json.out,
              HasSubstr("\"mean_speed\": {\"weighted\": 3.6666666666666665,"));  // 11 in 3 years
}

TEST(TernwickRangeAppTest, OccupationThresholdAppliesToCountPolygonAndPlainCentroid) {
  // In 2000 A holds 10, B 30 and C 60: above 20 only B and C are occupied.
  const Outcome run = Range({"--occupied-above", "20", TinyFile(), "2000"});
  // The threshold leaves the weighted centroid and the total alone. In 2000 the plain centroid of
  // B and C is (5, 10), but the weighted one stays (3, 12). In 2001 no patch is above 20, so the
  // plain centroid is NA while the weighted one is still (0, 10).
  ASSERT_EQ(run.status, 0);
  EXPECT_THAT(FirstColumns(run.out), HasSubstr("\n2000,100,2,5,10,3,12,"));
  EXPECT_THAT(FirstColumns(run.out), HasSubstr(",0,NA,NA\n2001,20,0,NA,NA,0,10,"));
}

TEST(TernwickRangeAppTest, FormatsAndThePatchTable) {
  const std::string file = TinyFile();
  // The lines of this model's patch blocks hold two numbers, the population and its deviation.
  // Minimum and maximum are therefore NA, while sd is a real 0.
  const Outcome tsv = Range({"--format", "tsv", "--patches", file, "2000"});
  EXPECT_EQ(tsv.out,
            "year\ttime_step\tpatch\tindex\tx\ty\tpopulation\tsd\tmin\tmax\n"
            "2000\t1\tA\t1\t0\t0\t10\t0\tNA\tNA\n2000\t1\tB\t2\t10\t0\t30\t0\tNA\tNA\n"
            "2000\t1\tC\t3\t0\t20\t60\t0\tNA\tNA\n2001\t2\tA\t1\t0\t0\t10\t0\tNA\tNA\n"
            "2001\t2\tB\t2\t10\t0\t0\t0\tNA\tNA\n2001\t2\tC\t3\t0\t20\t10\t0\tNA\tNA\n"
            "2002\t3\tA\t1\t0\t0\t0\t0\tNA\tNA\n2002\t3\tB\t2\t10\t0\t5\t0\tNA\tNA\n"
            "2002\t3\tC\t3\t0\t20\t5\t0\tNA\tNA\n");

  // The mean speed shows how smoothing and gaps combine. The smoothed weighted centroid goes from
  // (1.5, 11) to (2.5, 10), a distance of sqrt(2). The last year has no position, so that one step
  // is the whole average. The low edge moves from (0, 0) to (5, 0), hence 5, and the high edge
  // stays at (0, 20).
  const Outcome json = Range({"--format=json", "--smooth", "mean:2", "--clean", "1", file, "2000"});
  EXPECT_EQ(json.status, 0);
  EXPECT_THAT(json.out,
              StartsWith("{\n  \"file\": \"" + file +
                         "\",\n  \"start_year\": 2000,\n"
                         "  \"table\": \"metrics\",\n  \"settings\": {\"proportion\": 0.1, "
                         "\"axis\": \"Y\", \"smooth\": \"mean:2\", \"clean\": 1, "
                         "\"occupied_above\": 0, \"unit\": \"map units\", \"cell_size\": null, "
                         "\"y_up\": false, \"mean_speed\": {\"weighted\": 1.4142135623730951, "
                         "\"low\": 5, \"high\": 0}},\n"
                         "  \"rows\": [\n    {\"year\": 2000, \"time_step\": 1, \"total\": 100, "
                         "\"occupied\": 3, \"mean_x\": 1.6666666666666667,"));
  // Values that CSV and TSV print as NA become null in JSON. The total and the occupied count are
  // not smoothed, so they remain in the year that lost its centroid.
  EXPECT_THAT(json.out,
              HasSubstr("{\"year\": 2002, \"time_step\": 3, \"total\": 10, \"occupied\": 2, \"mean_x\": null,"));
  EXPECT_THAT(json.out, HasSubstr("\"high_bearing\": null, \"range_filling\": null, "
                                  "\"aoo_cells\": null, \"aoo\": null, \"aoo_min\": null, "
                                  "\"eoo\": 0, \"x_q05\": null,"));
  // Turnover is not smoothed either. From {A, C} to {B, C} one patch is gained and one lost;
  // against the {A, B, C} of the first year, 2 of 3 are shared. The shares 0, 0.5, 0.5 against
  // 0.1, 0.3, 0.6 differ by 0.4 in sum, and 1 - 0.4 / 2 = 0.8.
  EXPECT_THAT(json.out, HasSubstr("\"colonised\": 1, \"lost\": 1, \"jaccard_first\": "
                                  "0.6666666666666666, \"schoener_first\": 0.8}\n  ]\n}\n"));
}

TEST(TernwickRangeAppTest, NamesAreQuotedOrEscapedForTheirFormat) {
  const std::string path = testmodels::TempPath("_names.mp");
  // The first name holds quotes and a tab, the second a lone byte 0xFF, which cannot occur in
  // UTF-8. In Windows-1252 that byte is U+00FF, whose UTF-8 form is the pair C3 BF expected below.
  std::ofstream(path, std::ios::binary)
      << "Say \"hi\"\tthere,1,2,a.KCH\n\xff,3,4,b.KCH\nMigration\nPop. ALL\n1\nPop. 1\n5 0\nPop. "
         "2\n6 0\n";
  // The name is put in quotes and its inner quotes are doubled. The tab stays as it is, in TSV
  // too, where the quotes keep it from ending the field.
  EXPECT_THAT(Range({"--patches", path, "7"}).out,
              HasSubstr("7,1,\"Say \"\"hi\"\"\tthere\",1,1,2,5,0,NA,NA\n"));
  EXPECT_THAT(Range({"--patches", "--format", "tsv", path, "7"}).out,
              HasSubstr("7\t1\t\"Say \"\"hi\"\"\tthere\"\t1\t1\t2\t5\t0\tNA\tNA\n"));
  // JSON has no doubled quotes: a quote gets a backslash, and the tab, a control character, must
  // be written as an escape.
  const std::string json = Range({"--patches", "--format", "json", path, "7"}).out;
  EXPECT_THAT(json, HasSubstr("\"patch\": \"Say \\\"hi\\\"\\u0009there\""));
  // A name that is not UTF-8 is read as Windows-1252 in every format.
  EXPECT_THAT(json, HasSubstr("\"patch\": \"\xC3\xBF\""));
  EXPECT_THAT(Range({"--patches", path, "7"}).out, HasSubstr("\n7,1,\xC3\xBF,2,3,4,6,0,NA,NA\n"));
}

TEST(TernwickRangeAppTest, PatchRowsFollowThePatchListWithOrderIndex) {
  const std::string path = testmodels::TempPath("_order.mp");
  std::ofstream(path, std::ios::binary)
      << "Pop 9,1,1,a.KCH\nPop 10,2,2,b.KCH\nPop 1,3,3,c.KCH\nMigration\nPop. ALL\n6\n"
         "Pop. 1\n1 0\nPop. 2\n2 0\nPop. 3\n3 0\n";
  auto patchColumn = [](const std::string& csv) {
    std::istringstream lines(csv);
    std::string names;
    // "2000,1," takes 7 characters, so the next 6 hold the name, with its comma if the name is
    // shorter. This works for years of four digits and steps of one digit.
    for (std::string line; std::getline(lines, line);) names += line.substr(7, 6) + ";";
    return names;
  };
  const std::string byName =
      patchColumn(Range({"--patches", "--order", "NAME", path, "2000"}).out);
  // The header yields one piece of 6 characters and a semicolon, which substr(7) drops. Names
  // compare character by character, so "Pop 10" precedes "Pop 9".
  EXPECT_EQ(byName.substr(7), "Pop 1,;Pop 10;Pop 9,;");
  // The file's order is the default, as in the packages.
  const std::string byIndex = patchColumn(Range({"--patches", path, "2000"}).out);
  EXPECT_EQ(byIndex.substr(7), "Pop 9,;Pop 10;Pop 1,;");
  EXPECT_EQ(Range({"--patches", "--order=index", path, "2000"}).out,
            Range({"--patches", path, "2000"}).out);
}

TEST(TernwickRangeAppTest, ModelWithoutResultsWritesTheHeaderAndANote) {
  const std::string path = testmodels::TempPath("_unrun.mp");
  std::ofstream(path, std::ios::binary) << "A,1,2,a.KCH\nMigration\n";
  const Outcome run = Range({path, "2000"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(FirstColumns(run.out), kHeader);
  EXPECT_THAT(run.err, HasSubstr("holds no simulation results"));
  // Overwrites the same path with text that has no patch list. Unlike a model that was not run,
  // this is an error.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "a,b\n1,2\n";
  EXPECT_EQ(Range({path, "2000"}).status, 1);
}

// The one rule for a file saved before it was run: a table of the inputs gives its rows
// and no note; a record (about, status) its row; every other table of the results no
// rows and one note.
TEST(TernwickRangeAppTest, AFileWithoutResultsFollowsOneRule) {
  const std::string path = testmodels::TempPath("_unrun.mp");
  std::ofstream(path, std::ios::binary) << "A,1,2,a.KCH\nB,3,4,b.KCH\nMigration\n";
  struct Case {
    std::vector<std::string> options;
    size_t lines;  // of the output, the header included
    bool note;
  };
  // The about record appears in both groups: it gives its row and also the note, because some of
  // its fields come from the results. A count of 1 means that just the header was written.
  const Case cases[] = {
      {{"--patch-list"}, 3, false},
      {{"--status"}, 2, false},
      {{"--about"}, 2, true},
      {{}, 1, true},
      {{"--totals"}, 1, true},
      {{"--threat"}, 1, true},
      {{"--risk"}, 1, true},
      {{"--risk", "--thresholds", "10,5"}, 1, true},
      {{"--patch-summary"}, 1, true},
      {{"--quasi-extinction"}, 1, true},
      {{"--final-stages"}, 1, true},
      {{"--harvest"}, 1, true},
      {{"--stage-abundances"}, 1, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.push_back(path);
    args.push_back("2000");
    SCOPED_TRACE(args.front());
    const Outcome run = Range(args);
    EXPECT_EQ(run.status, 0) << run.err;
    // Counting newlines equals counting lines here because the last line ends with one too.
    EXPECT_EQ(static_cast<size_t>(std::count(run.out.begin(), run.out.end(), '\n')), c.lines);
    const size_t notes = run.err.find("holds no simulation results") == std::string::npos ? 0 : 1;
    // The error text is streamed into the failure message, so a missing or unexpected note can be
    // read at once.
    EXPECT_EQ(notes, c.note ? 1u : 0u) << run.err;
  }
}

// The elasticities of each stage matrix sum to 1, and so do its stable stage shares;
// the fecundities are those the file's Constraints Matrix marks.
TEST(TernwickRangeAppTest, ElasticitiesAndStableStagesOfEachMatrix) {
  const std::string run = std::string(TERNWICK_SOURCE_DIR) + "/examples/marsh-run.mp";
  // Adds up one column by the value of another, skipping the header. It splits at commas without
  // regard to quotes, so it suits tables whose columns up to `valueColumn` hold no quoted comma.
  auto sums = [](const std::string& csv, size_t keyColumn, size_t valueColumn) {
    std::map<std::string, double> sum;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
      std::vector<std::string> cells;
      std::istringstream fields(line);
      for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
      sum[cells[keyColumn]] += std::stod(cells[valueColumn]);
    }
    return sum;
  };
  const Outcome elasticities = Range({"--elasticities", run});
  ASSERT_EQ(elasticities.status, 0) << elasticities.err;
  const auto byMatrix = sums(elasticities.out, 0, 6);
  // Checked before the sums, since an empty table would pass the loop below without testing
  // anything.
  ASSERT_EQ(byMatrix.size(), 2u);
  for (const auto& matrix : byMatrix) EXPECT_NEAR(matrix.second, 1, 1e-12) << matrix.first;
  // Row 2 is the fecundity row of this model's constraints.
  EXPECT_THAT(elasticities.out, HasSubstr("\n1,2,1,"));
  // The last column lists matrix elements as (row,column). Their commas force the field into
  // quotes, and both elements lie in row 2, in agreement with the fecundity row.
  EXPECT_THAT(Range({"--matrix-summary", run}).out, HasSubstr(",\"(2,1) (2,2)\"\n"));
  const Outcome stable = Range({"--stable-stages", run});
  ASSERT_EQ(stable.status, 0) << stable.err;
  for (const auto& matrix : sums(stable.out, 0, 2)) EXPECT_NEAR(matrix.second, 1, 1e-12);
}

// Thresholds come out in ascending order, whatever order they were given in: a study's
// threshold coordinate is then monotonic.
TEST(TernwickRangeAppTest, ThresholdsAreTakenInAscendingOrder) {
  const std::string run = std::string(TERNWICK_SOURCE_DIR) + "/examples/marsh-run.mp";
  const Outcome given = Range({"--risk", "--thresholds", "100,0,10", run});
  ASSERT_EQ(given.status, 0) << given.err;
  // The whole outputs are compared, so sorting must carry the values along with their thresholds
  // and not just relabel the rows.
  EXPECT_EQ(given.out, Range({"--risk", "--thresholds", "0,10,100", run}).out);
  EXPECT_THAT(given.out, HasSubstr("\n0,"));
  EXPECT_LT(given.out.find("\n10,"), given.out.find("\n100,"));
}

// A run cut short keeps its inputs: the tables of inputs read them and say the results
// are damaged; every table of results refuses the file.
TEST(TernwickRangeAppTest, TheInputsOfARunCutShortStillRead) {
  std::ifstream whole(std::string(TERNWICK_SOURCE_DIR) + "/examples/marsh-run.mp",
                      std::ios::binary);
  // The extra parentheses keep this from being parsed as the declaration of a function.
  std::string bytes((std::istreambuf_iterator<char>(whole)), {});
  const std::string cut = testmodels::TempPath("_cut.mp");
  // Three quarters of the bytes reach past the inputs but end inside the results, which is the
  // state this test needs. A different example file might need another fraction.
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * 3 / 4);
  for (const char* option : {"--patch-list", "--settings", "--matrices", "--stages",
                             "--patch-stages", "--matrix-summary"}) {
    SCOPED_TRACE(option);
    const Outcome inputs = Range({option, cut});
    EXPECT_EQ(inputs.status, 0) << inputs.err;
    EXPECT_THAT(inputs.err, HasSubstr("Note: the results of " + cut + " are damaged, so its "
                                      "inputs were read without them ("));
    // Comparing with the intact file shows that the damage costs these tables nothing beyond the
    // note.
    EXPECT_EQ(inputs.out, Range({option, std::string(TERNWICK_SOURCE_DIR) +
                                             "/examples/marsh-run.mp"}).out);
  }
  // The about record counts as a table of results here, since it summarises them. The start year
  // is given, so the failure cannot come from a missing argument.
  for (const char* option : {"--totals", "--patches", "--risk", "--about"}) {
    SCOPED_TRACE(option);
    EXPECT_EQ(Range({option, cut, "1"}).status, 1);
  }
}

// A table without years reads the file alone; the about record of a run and the tables
// with years ask for the start year. The frog fixture holds results; the tiny
// hand-written model does not hold the program's layout.
TEST(TernwickRangeAppTest, OnlyTablesWithYearsNeedAStartYear) {
  const std::string run = std::string(TERNWICK_SOURCE_DIR) + "/tests/reader/layout/frog-a-crlf.mp";
  const std::string unrun =
      std::string(TERNWICK_SOURCE_DIR) + "/tests/reader/layout/saved-before-run.mp";
  // A start year that is given anyway must be accepted and change nothing, so scripts can pass the
  // same arguments for any of these tables.
  for (const char* option : {"--matrix-summary", "--matrices", "--stages", "--patch-stages",
                             "--patch-list", "--settings", "--final-stages", "--harvest",
                             "--risk", "--replications", "--status"}) {
    SCOPED_TRACE(option);
    const Outcome alone = Range({option, run});
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.out, Range({option, run, "2000"}).out);
  }
  // Without results the record has no years to place, so the same option works without a start
  // year. For the file with results it is refused just below.
  const Outcome about = Range({"--about", unrun});
  EXPECT_EQ(about.status, 0) << about.err;
  EXPECT_THAT(Range({"--about", run}).err,
              HasSubstr("needs a start year: the file holds results, whose years "
                        "(first_vu_year, ...) count from it"));
  EXPECT_NE(Range({"--about", run}).status, 0);
  // These tables label rows or columns with years, so the argument count is rejected instead of a
  // default year being assumed.
  for (const char* option : {"--totals", "--stage-abundances", "--threat", "--patches"}) {
    SCOPED_TRACE(option);
    const Outcome missing = Range({option, run});
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, HasSubstr("expected a model file and a start year, got 1 argument"));
  }
  EXPECT_THAT(Range({TinyFile()}).err, HasSubstr("expected a model file and a start year"));
}

TEST(TernwickRangeAppTest, AboutIsOneRecordAndTotalsOneRowAYear) {
  const std::string fixture =
      std::string(TERNWICK_SOURCE_DIR) + "/tests/reader/layout/frog-a-crlf.mp";
  // With two replications the spread can be checked by hand. The terminal abundances differ by
  // 3642 - 1098 = 2544, so terminal_sd is 2544 / sqrt(2), about 1798.88. The minima 3175 and 3497
  // differ by 322; dividing the deviation by sqrt(2) again gives an ema_se of 161. The quantile at
  // 0.025 is 1098 + 0.025 * 2544 = 1161.6.
  const Outcome json = Range({"--about", "--format", "json", fixture, "2000"});
  EXPECT_EQ(json.status, 0);
  // EMA and the means of the two replications: (3175 + 3497) / 2 and so on.
  EXPECT_THAT(json.out, HasSubstr("\"version\": \"6.0\", \"title\": \"Synthetic frog "
                                  "metapopulation, seed 3\", \"simulated_at\": \"12/16/2026 "
                                  "9:41:07\", \"simulated_at_time\": \"2026-12-16T09:41:07\", "
                                  "\"replications\": 2, \"time_steps\": 3, "
                                  "\"patches\": 2, \"ema\": 3336,"));
  // Nobody crossed the thresholds of 0; the terminal quantiles of 1098 and 3642 are R's
  // type 7; the change is (2370 - 1275) / 1275, the growth (4130 / 4045)^(1/2).
  EXPECT_THAT(json.out, HasSubstr("\"mean_max\": 3980.5, \"mean_terminal\": 2370, "
                                  "\"quasi_extinction_threshold\": 0, \"explosion_threshold\": "
                                  "0, \"crossing_step\": 10, \"quasi_extinction_risk\": 0, "
                                  "\"median_time_to_quasi_extinction\": null, "
                                  "\"initial_abundance\": 1275, \"terminal_q025\": 1161.6, "
                                  "\"terminal_median\": 2370, \"terminal_q975\": 3578.4, "
                                  "\"replications_asked\": 2, \"duration\": 3, "
                                  "\"time_step_size\": 1, \"time_step_unit\": \"2\", "
                                  "\"terminal_sd\": 1798.8796513385769, \"ema_se\": "
                                  "160.99999999999997, \"metapopulation_change\": "
                                  "0.8588235294117647, \"growth_rate\": 1.0070710698545517, "
                                  "\"harvest_mean\": 0, \"harvest_sd\": 0, \"harvest_min\": 0, "
                                  "\"harvest_max\": 0, \"generation_time_used\": null, \"first_vu_year\": null, \"first_en_year\": null, \"first_cr_year\": null}\n"));
  EXPECT_EQ(json.out.front(), '{');
  // A hand-written file has only what it writes; the rest is NA.
  const Outcome tiny = Range({"--about", TinyFile(), "2000"});
  EXPECT_THAT(
      tiny.out,
      HasSubstr(",NA,NA,NA,NA,NA,3,3,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,"
                "NA,0.31622776601683794,NA,NA,NA,NA,NA,NA,NA,NA\n"));
  // The "Pop. ALL" lines of this model hold a single number, so the mean is known and the spread
  // and occupancy columns are NA.
  EXPECT_EQ(Range({"--totals", TinyFile(), "2000"}).out,
            "year,time_step,mean,sd,min,max,occupied_mean,occupied_sd,occupied_min,occupied_max\n"
            "2000,1,100,NA,NA,NA,NA,NA,NA,NA\n2001,2,20,NA,NA,NA,NA,NA,NA,NA\n"
            "2002,3,10,NA,NA,NA,NA,NA,NA,NA\n");
}

TEST(TernwickRangeAppTest, HelpAndVersion) {
  const Outcome help = Range({"--help"});
  EXPECT_EQ(help.status, 0);
  // Help is compared with the usage function itself, so its wording can change without touching
  // this test.
  EXPECT_EQ(help.out, TernwickRangeUsage());
  const Outcome version = Range({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_THAT(version.out, StartsWith("TernwickRange "));
  // --columns lists every declared column once, in the table's order, and reads no file.
  const Outcome columns = Range({"--columns", "--format", "tsv"});
  EXPECT_EQ(columns.status, 0);
  size_t lines = 0;
  for (const TTableDeclaration& table : TTableCatalog::All()) lines += table.columns.size();
  // The expected count comes from the catalogue, with one more line for the header. A column added
  // to a declaration is therefore covered without a change here.
  EXPECT_EQ(std::count(columns.out.begin(), columns.out.end(), '\n'), lines + 1);
  EXPECT_THAT(columns.out, StartsWith("table\tcolumn\ttype\tunit\tmeaning\nmetrics\tyear\t"));
  EXPECT_THAT(columns.out, HasSubstr("\nabout\tsimulated_at_time\tdate-time\tISO 8601\t"));
}

TEST(TernwickRangeAppTest, FaultyCommandLinesPrintOneLineAndWhereHelpIs) {
  const std::string file = TinyFile();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Option names, values, combinations and the count of arguments are covered. The start year is
  // read more strictly than in the population table program: "1990xyz" is refused here, and a
  // number too large for the type gets the same message as text. The value "-1" after --clean is
  // taken as its value, not as an option, so the complaint is about the range.
  const Case cases[] = {
      {{file, "abc"}, "the start year needs a number, not 'abc'"},
      {{"--totals", "--about", file, "1"}, "--totals and --about ask for two tables: give one"},
      {{"--risk", "--thresholds", "1,x", file, "1"},
       "--thresholds needs numbers separated by commas, not '1,x'"},
      {{"--thresholds", "1", file, "1"}, "--thresholds applies to --risk and --netcdf only"},
      {{"--risk", "--thresholds", "100,0,10,10", file, "1"},
       "--thresholds gives 10 twice, in '100,0,10,10': give each threshold once"},
      {{"--patches", "--across-files", "--start-year", "1", file},
       "--across-files does not summarise --patches"},
      {{}, "expected a model file and a start year, got 0 arguments"},
      {{file}, "expected a model file and a start year, got 1 argument"},
      {{file, "2000", "extra"}, "expected a model file and a start year, got 3 arguments"},
      {{"--frobnicate", file, "2000"}, "unknown option '--frobnicate'"},
      {{"--columns", file, "2000"}, "--columns reads no model file"},
      {{"--columns", "--patches"}, "--columns takes only --format, not --patches"},
      {{file, "2000", "--proportion"}, "--proportion needs a value"},
      {{"--proportion", "0", file, "2000"}, "--proportion must be above 0 and at most 1, not '0'"},
      {{"--proportion", "1.5", file, "2000"},
       "--proportion must be above 0 and at most 1, not '1.5'"},
      {{"--proportion", "0.1x", file, "2000"}, "--proportion needs a number, not '0.1x'"},
      {{"--proportion", "nan", file, "2000"}, "--proportion needs a number, not 'nan'"},
      {{"--axis", "Z", file, "2000"}, "--axis takes X or Y, not 'Z'"},
      {{"--smooth", "median:0", file, "2000"},
       "--smooth median needs a window of at least 1, not 'median:0'"},
      {{"--smooth", "mean", file, "2000"},
       "--smooth takes none, median:N, mean:N or exp:A, not 'mean'"},
      {{"--smooth", "exp:2", file, "2000"}, "--smooth exp needs a weight from 0 to 1, not 'exp:2'"},
      {{"--smooth", "loess", file, "2000"},
       "--smooth takes none, median:N, mean:N or exp:A, not 'loess'"},
      {{"--clean", "-1", file, "2000"}, "--clean needs a run length of 0 or more, not '-1'"},
      {{"--format", "xml", file, "2000"}, "--format takes csv, tsv or json, not 'xml'"},
      {{"--patches=yes", file, "2000"}, "--patches takes no value"},
      {{"--patches", "--order", "size", file, "2000"}, "--order takes index or name, not 'size'"},
      {{"--order", "index", file, "2000"}, "--order applies to --patches, --patch-list and --netcdf only"},
      {{"--title", "Heath", file, "2000"}, "--title names the picture of --svg or --html"},
      {{file, "1990xyz"}, "the start year needs a number, not '1990xyz'"},
      {{file, "99999999999999999999"}, "the start year needs a number, not '99999999999999999999'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome run = Range(c.args);
    EXPECT_EQ(run.status, 1);
    // Nothing may reach the output before the arguments are accepted, or a redirected table would
    // hold part of a result.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "TernwickRange: " + c.message + "\nTry 'TernwickRange --help'.\n");
  }
}

TEST(TernwickRangeAppTest, LibraryFailuresPrintTheirMessage) {
  const Outcome missing = Range({"/no/such/model.mp", "2000"});
  EXPECT_EQ(missing.status, 1);
  // A failure from the library is printed as it stands, without the program's name in front or the
  // pointer to the help that usage errors get.
  EXPECT_EQ(missing.err, "Cannot open model file /no/such/model.mp: No such file or directory\n");
  // "-5" begins like an option but is read as the start year, and the years then count up from it.
  const Outcome negativeYear = Range({TinyFile(), "-5"});
  EXPECT_EQ(negativeYear.status, 0);
  EXPECT_THAT(negativeYear.out, HasSubstr("\n-5,1,100,3,"));
}

TEST(TernwickRangeAppTest, PictureIsWrittenBesideTheTable) {
  const std::string svg = testmodels::TempPath(".svg");
  const Outcome run = Range({"--svg", svg, "--y-up", TinyFile(), "2000"});
  EXPECT_EQ(run.status, 0);
  // The table still goes to the output when a picture is asked for; the option adds a file and
  // replaces nothing.
  EXPECT_THAT(FirstColumns(run.out, 14), StartsWith(kHeader));
  std::ifstream file(svg);
  const std::string picture((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
  EXPECT_THAT(picture, StartsWith("<?xml"));
  // Without --title the name of the model file serves as the title. The temporary directory and
  // the unique part of the name vary, so just the stable pieces are checked.
  EXPECT_THAT(picture, HasSubstr("<title>Range dynamics of ternwick_"));
  EXPECT_THAT(picture, HasSubstr("_tiny.mp</title>"));
  EXPECT_THAT(picture, HasSubstr("id=\"mcp-first\""));
  EXPECT_THAT(picture, HasSubstr("y (map units, up)"));
  // The ampersand shows that a title from the command line is escaped like any other text of the
  // picture.
  ASSERT_EQ(Range({"--svg", svg, "--title", "Heath & moor", TinyFile(), "2000"}).status, 0);
  std::ifstream titled(svg);
  EXPECT_THAT(
      std::string((std::istreambuf_iterator<char>(titled)), std::istreambuf_iterator<char>()),
      HasSubstr("<title>Heath &amp; moor</title>"));
}

// The picture's band shows the threat table's categories: the run of marsh-run is VU in
// 4 years and EN in 33 (3 not judged), never CR; a file whose steps are not in years has
// no band rather than a failure.
TEST(TernwickRangeAppTest, ThePictureBandsTheThreatTablesCategories) {
  const std::string run = std::string(TERNWICK_SOURCE_DIR) + "/examples/marsh-run.mp";
  const std::string svg = testmodels::TempPath(".svg");
  ASSERT_EQ(Range({"--svg", svg, "--start-year", "2000", run}).status, 0);
  // Opens the file anew at each call, because the picture is written a second time further down.
  auto read = [&svg] {
    std::ifstream file(svg);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  };
  const std::string picture = read();
  // The class number rises with the category: 1 for VU, 2 for EN and 3 for CR, which this run does
  // not reach.
  EXPECT_THAT(picture, AllOf(HasSubstr("class=\"threat-1\""), HasSubstr("class=\"threat-2\""),
                             Not(HasSubstr("class=\"threat-3\""))));
  const Outcome threat = Range({"--threat", "--start-year", "2000", run});
  // One header and 40 yearly rows: 4 VU, 33 EN and 3 not judged.
  EXPECT_EQ(std::count(threat.out.begin(), threat.out.end(), '\n'), 41);
  std::ifstream whole(run, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
  // Line 37 names the unit of a time step.
  size_t at = 0;
  for (int line = 1; line < 37; ++line) at = text.find('\n', at) + 1;
  text.replace(at, text.find('\n', at) - at, "months");
  const std::string months = testmodels::TempPath(".mp");
  std::ofstream(months, std::ios::binary) << text;
  // The threat categories need steps in years, so with months the band is left out while the run
  // still succeeds and the picture is still written.
  ASSERT_EQ(Range({"--svg", svg, "--overwrite", "--start-year", "2000", months}).status, 0);
  EXPECT_THAT(read(), Not(HasSubstr("threat-band")));
}

// Across files, the rows of each table are led by the columns that name them, which are
// never summarised as metrics.
TEST(TernwickRangeAppTest, AcrossFilesKeepsEachTablesKeys) {
  const std::string run = std::string(TERNWICK_SOURCE_DIR) + "/examples/marsh-run.mp";
  struct Case {
    const char* option;
    std::string keys;
    std::vector<std::string> notMetrics;
  };
  // The expected keys are the start of the header; "metric" must follow directly, so a missing or
  // an additional key column fails the comparison.
  const Case cases[] = {
      {"--totals", "year,time_step", {"year", "time_step"}},
      {"--quasi-extinction", "year_from,year_to,time_step_from,time_step_to",
       {"year_from", "year_to", "time_step_from", "time_step_to"}},
      {"--patch-summary", "patch,index,x,y", {"index", "x", "y"}},
      {"--replications", "replication", {"replication"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    // The same file is given twice, which makes n equal to 2 wherever a value exists in both.
    const Outcome outcome = Range({c.option, "--across-files", "--start-year", "2000", run, run});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_THAT(outcome.out, StartsWith(c.keys + ",metric,n,mean,"));
    // A summary row carries the metric's name followed by n. If "year" were summarised, the text
    // ",year,2," would appear, so its absence shows that the column was used as a key.
    for (const std::string& key : c.notMetrics) {
      EXPECT_THAT(outcome.out, ::testing::Not(HasSubstr("," + key + ",2,"))) << key;
    }
  }
}

}  // namespace

namespace {

// A table written as TSV: its rows of cells under the header's names.
std::vector<std::map<std::string, std::string>> TsvRows(const std::string& tsv) {
  std::istringstream lines(tsv);
  auto cells = [](const std::string& line) {
    std::vector<std::string> found;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) found.push_back(field);
    return found;
  };
  std::string line;
  std::getline(lines, line);
  const std::vector<std::string> names = cells(line);
  std::vector<std::map<std::string, std::string>> rows;
  while (std::getline(lines, line)) {
    const std::vector<std::string> values = cells(line);
    std::map<std::string, std::string> row;
    // Stops at the shorter of the two lists, since getline yields no field after a trailing tab. A
    // name without a value is then missing from the map, and at() throws for it instead of
    // returning an empty string.
    for (size_t c = 0; c < names.size() && c < values.size(); ++c) row[names[c]] = values[c];
    rows.push_back(row);
  }
  return rows;
}

// The example run with its time step (setting line 36) set to `size` years.
std::string RunWithStep(const std::string& size) {
  std::ifstream in(std::string(TERNWICK_SOURCE_DIR) + "/examples/marsh-run.mp", std::ios::binary);
  const std::string path = testmodels::TempPath("_step" + size + ".mp");
  std::ofstream out(path, std::ios::binary);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) out << (number == 36 ? size : line) << '\n';
  return path;
}

}  // namespace

// A time step of s years labels step k with the year start + (k - 1) s in every table of
// years, beside the step itself; what moves a year is measured per calendar year.
TEST(TernwickRangeAppTest, StepsOfFiveYearsAreLabelledWithTheirCalendarYears) {
  const std::string yearly = RunWithStep("1");
  const std::string fiveYearly = RunWithStep("5");
  // Runs one table and returns its rows by column name. An empty option stands for the default
  // metrics table, which has no option of its own in this list.
  auto table = [](const std::string& option, const std::string& file) {
    std::vector<std::string> args = {"--format", "tsv"};
    if (!option.empty()) args.push_back(option);
    args.push_back(file);
    args.push_back("2000");
    const Outcome run = Range(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return TsvRows(run.out);
  };
  // Translates a label of the yearly run into the one expected with steps of five years: 2003 is
  // three steps after 2000 and becomes 2015. NA stays NA.
  auto calendar = [](const std::string& year) {
    return year == "NA" ? year : std::to_string(2000 + (std::stol(year) - 2000) * 5);
  };
  struct Years {
    const char* option;
    std::vector<std::string> years;  // the columns of calendar years
    std::vector<std::string> perYear;  // the columns measured per year
  };
  // A table's column that is named in neither list must be identical in both runs. The distances
  // are such a case: they belong to a step, whatever its length, while the speeds divide by its
  // years.
  const Years tables[] = {
      {"--totals", {"year"}, {}},
      {"--patches", {"year"}, {}},
      {"--stage-abundances", {"year"}, {}},
      {"--quasi-extinction", {"year_from", "year_to"}, {}},
      {"--patch-summary", {"first_occupied_year", "last_occupied_year"}, {}},
      {"", {"year"}, {"weighted_speed", "low_speed", "high_speed"}},
  };
  for (const Years& t : tables) {
    SCOPED_TRACE(t.option);
    const auto one = table(t.option, yearly);
    const auto five = table(t.option, fiveYearly);
    ASSERT_EQ(one.size(), five.size());
    // Guards against a pass on empty tables, where the loops below would compare nothing.
    ASSERT_GT(one.size(), 1u);
    for (size_t r = 0; r < one.size(); ++r) {
      for (const auto& [name, value] : one[r]) {
        const bool isYear = std::count(t.years.begin(), t.years.end(), name) > 0;
        const bool perYear = std::count(t.perYear.begin(), t.perYear.end(), name) > 0;
        if (isYear) {
          EXPECT_EQ(five[r].at(name), calendar(value)) << name << " row " << r;
        } else if (perYear && value != "NA") {
          // The same distance spread over five years gives a fifth of the speed. The tolerance is
          // needed because both numbers went through text.
          EXPECT_NEAR(std::stod(five[r].at(name)), std::stod(value) / 5, 1e-9) << name;
        } else {
          EXPECT_EQ(five[r].at(name), value) << name << " row " << r;
        }
      }
    }
  }
  // The threat's steps and the about record's years; its growth is a year's.
  const auto threat = table("--threat", fiveYearly);
  ASSERT_EQ(threat.size(), 40u);
  EXPECT_EQ(threat[1].at("year"), "2005");
  EXPECT_EQ(threat[1].at("time_step"), "2");
  // The last of 40 steps starts 39 steps after the first: 2000 + 39 * 5 = 2195.
  EXPECT_EQ(threat.back().at("year"), "2195");
  const auto aboutOne = table("--about", yearly)[0];
  const auto aboutFive = table("--about", fiveYearly)[0];
  EXPECT_EQ(aboutOne.at("median_time_to_quasi_extinction"), "2027");
  // The median in the yearly run is 27 steps after the start, so here it is 2000 + 27 * 5 = 2135.
  EXPECT_EQ(aboutFive.at("median_time_to_quasi_extinction"), "2135");
  EXPECT_EQ(aboutFive.at("first_vu_year"), "2000");
  // Growth is given per calendar year, so five years of the one rate multiply up to a single
  // yearly step of the other. That is why the fifth power is compared and not the rate itself.
  EXPECT_NEAR(std::pow(std::stod(aboutFive.at("growth_rate")), 5),
              std::stod(aboutOne.at("growth_rate")), 1e-12);

  // A step that is no whole number of years keeps a year a step, and says so.
  const Outcome half = Range({"--totals", RunWithStep("2.5"), "2000"});
  EXPECT_EQ(half.status, 0);
  EXPECT_THAT(half.out, HasSubstr("\n2001,2,"));
  EXPECT_THAT(half.err, HasSubstr("time step is 2.5 years, not a whole number of years, so its "
                                  "years count time steps from the start year"));
}

// The harvest's four numbers reach their own columns: a run whose harvest total and yearly
// lines hold four different numbers each.
TEST(TernwickRangeAppTest, HarvestNumbersKeepTheirColumns) {
  std::ifstream in(std::string(TERNWICK_SOURCE_DIR) + "/examples/marsh-run.mp", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string none = "\nHarvest\n0 0 0 0 \n0 t\n";
  const size_t at = text.find(none);
  // Stops the test if the example no longer holds an empty harvest block in this exact form;
  // replace would throw on npos.
  ASSERT_NE(at, std::string::npos);
  // The first line is the total as mean, deviation, minimum and maximum. "2 t" announces two
  // lines, and each of those begins with its time step: "1 3 1 2 4" is step 1 with a mean of 3, a
  // deviation of 1 and a range from 2 to 4. No two numbers within a set are equal, so swapped
  // columns would show.
  text.replace(at, none.size(), "\nHarvest\n7 1.5 4 9 \n2 t\n1 3 1 2 4\n3 4 0.5 3 5\n");
  const std::string path = testmodels::TempPath("_harvest.mp");
  std::ofstream(path, std::ios::binary) << text;

  const auto about = TsvRows(Range({"--about", "--format", "tsv", path, "2000"}).out);
  ASSERT_EQ(about.size(), 1u);
  EXPECT_EQ(about[0].at("harvest_mean"), "7");
  EXPECT_EQ(about[0].at("harvest_sd"), "1.5");
  EXPECT_EQ(about[0].at("harvest_min"), "4");
  EXPECT_EQ(about[0].at("harvest_max"), "9");
  // The total comes first with NA as its time step, since it belongs to no single one. Step 2 has
  // no line in the file and gets no row of zeros.
  EXPECT_EQ(Range({"--harvest", path}).out,
            "time_step,mean,sd,min,max\nNA,7,1.5,4,9\n1,3,1,2,4\n3,4,0.5,3,5\n");
}
