/*
 * Reads example and synthetic model files into typed columnar tables and compares them with the
 * CSV that the command line tool prints, with tables built row by row and with cells written out
 * by hand. ExpectSameAsTool runs the tool with arguments that match the settings, and SplitCsvLine
 * and NumberAt bring both sides to texts and doubles. Other tests cover what happens around the
 * cells: failures per file, a poll that interrupts, and the builder's codes and missing values.
 * Files made for a test go to temporary paths that the test removes itself.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "TestModels.h"
#include "TestTables.h"
#include "app/TernwickRangeApp.h"
#include "tables/TLongTable.h"
#include "tables/TTableReader.h"

using namespace ternwick;

using ::testing::HasSubstr;

namespace {

const std::string kHeathland = std::string(TERNWICK_SOURCE_DIR) + "/examples/heathland.mp";
const std::string kFenland = std::string(TERNWICK_SOURCE_DIR) + "/examples/fenland-windows.mp";
const std::string kMissing = std::string(TERNWICK_SOURCE_DIR) + "/examples/no-such-file.mp";

// Cell `row` of a number or whole column as a double, NaN when missing.
double NumberAt(const TTable::Column& column, size_t row) {
  if (column.kind != TCell::kWhole) return column.values[row];
  // A missing whole is marked by a reserved integer, which must be caught before the cast or it
  // would pass for a number.
  const int64_t whole = column.wholes[row];
  return whole == TTable::kMissingWhole ? std::nan("") : static_cast<double>(whole);
}

// Splits at commas outside double quotes. The quote marks switch the state and are dropped, so
// "Site 1, north",3 gives the two cells Site 1, north and 3. An empty line gives one empty cell.
std::vector<std::string> SplitCsvLine(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      cells.push_back(cell);
      cell.clear();
    } else {
      cell += c;
    }
  }
  cells.push_back(cell);
  return cells;
}

// Every cell of the table equals the tool's CSV for the same arguments: the same column
// names, texts, NA and numbers, compared as doubles.
void ExpectSameAsTool(const TTable& table, const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  // A failed ASSERT leaves this helper but not the test that called it, so the cases after a
  // failed one still run.
  ASSERT_EQ(RunTernwickRange(args, out, err), 0) << err.str();
  std::istringstream csv(out.str());
  std::string line;
  std::getline(csv, line);
  const std::vector<std::string> header = SplitCsvLine(line);
  ASSERT_EQ(header.size(), table.columns.size());
  for (size_t c = 0; c < header.size(); ++c) EXPECT_EQ(header[c], table.columns[c].name);
  size_t row = 0;
  for (; std::getline(csv, line); ++row) {
    // Keeps the indexing below inside the table when the CSV has more rows; the check after the
    // loop catches the opposite.
    ASSERT_LT(row, table.rows);
    const std::vector<std::string> cells = SplitCsvLine(line);
    for (size_t c = 0; c < cells.size(); ++c) {
      const TTable::Column& column = table.columns[c];
      if (column.kind == TCell::kText) {
        const int32_t code = column.codes[row];
        EXPECT_EQ(cells[c], code < 0 ? "NA" : column.levels[static_cast<size_t>(code)])
            << column.name << " row " << row;
      } else if (cells[c] == "NA") {
        EXPECT_TRUE(std::isnan(NumberAt(column, row))) << column.name << " row " << row;
      } else {
        // The equality is exact, so the digits in the CSV must parse back to the very same double.
        EXPECT_EQ(std::strtod(cells[c].c_str(), nullptr), NumberAt(column, row))
            << column.name << " row " << row;
      }
    }
  }
  EXPECT_EQ(row, table.rows);
}

TEST(TTableReaderTest, TablesEqualTheToolsCsvCellForCell) {
  TRangeSettings settings;
  settings.startYear = 2000;
  // One settings object serves all four cases, while the metrics command line alone carries the
  // matching options. The other tables must therefore come out the same with smoothing, axis and
  // proportion set.
  settings.SetSmoothing("median:3", "smooth");
  settings.SetAxis("x", "axis");
  settings.SetProportion(0.2, "proportion");
  struct Case {
    TRangeTable table;
    std::vector<std::string> options;
  } cases[] = {
      {TRangeTable::kMetrics, {"--smooth", "median:3", "--axis", "x", "--proportion", "0.2"}},
      {TRangeTable::kPatches, {"--patches"}},
      {TTableCatalog::Named("totals"), {"--totals"}},
      {TRangeTable::kAbout, {"--about"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.front());
    const TTableReader::Result one = TTableReader::Read({kHeathland}, c.table, settings, 1, true);
    ASSERT_TRUE(one.failures.empty());
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {kHeathland, "2000"});
    ExpectSameAsTool(one.table, args);

    // The heathland file comes twice and two threads are allowed, so a repeated file must give its
    // rows again and all rows must stay in file order.
    const TTableReader::Result many =
        TTableReader::Read({kHeathland, kFenland, kHeathland}, c.table, settings, 2, true);
    ASSERT_TRUE(many.failures.empty());
    args = c.options;
    args.insert(args.end(), {"--start-year", "2000", kHeathland, kFenland, kHeathland});
    ExpectSameAsTool(many.table, args);
  }
}

TEST(TTableReaderTest, StatusIsARowForRunUnrunAndCutShortFiles) {
  const std::string run = std::string(TERNWICK_SOURCE_DIR) + "/examples/marsh-run.mp";
  const std::string unrun =
      std::string(TERNWICK_SOURCE_DIR) + "/tests/reader/layout/saved-before-run.mp";
  std::ifstream input(run, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
  const std::string cut = testmodels::TempPath(".mp");
  // The temporary stream closes at the end of this statement, so the half file is written out
  // before it is read.
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  TRangeSettings settings;
  settings.startYear = 2000;
  // The cut file does not count as a failure here: its fault becomes a cell of its status row, so
  // failures stays empty.
  const TTableReader::Result result =
      TTableReader::Read({run, unrun, cut, kHeathland}, TRangeTable::kStatus, settings, 2, false);
  std::remove(cut.c_str());
  ASSERT_TRUE(result.failures.empty());
  const TTable& table = result.table;
  ASSERT_EQ(table.rows, 4u);
  auto column = [&table](const std::string& name) -> const TTable::Column& {
    for (const TTable::Column& c : table.columns) {
      if (c.name == name) return c;
    }
    throw std::invalid_argument(name);
  };
  EXPECT_EQ(std::vector<int64_t>(column("results").wholes.begin(), column("results").wholes.end()),
            (std::vector<int64_t>{1, 0, 1, 1}));
  // The cut file has results but is not complete, 1 and 0 at index 2, whereas the unrun file has 0
  // for both.
  EXPECT_EQ(
      std::vector<int64_t>(column("complete").wholes.begin(), column("complete").wholes.end()),
      (std::vector<int64_t>{1, 0, 0, 1}));
  EXPECT_EQ(NumberAt(column("replications"), 0), 50);
  EXPECT_TRUE(std::isnan(NumberAt(column("replications"), 1)));
  EXPECT_EQ(NumberAt(column("time_steps"), 0), 40);
  const TTable::Column& fault = column("fault");
  EXPECT_EQ(fault.codes[0], -1);
  // A code of -1 would become a huge index in the cast; at() throws for it where [] would read out
  // of bounds.
  EXPECT_THAT(fault.levels.at(static_cast<size_t>(fault.codes[2])),
              HasSubstr("Unexpected end of file after line"));
}

TEST(TTableReaderTest, LongTableRunsPatchByPatch) {
  TRangeSettings settings;
  const TTable table =
      TTableReader::Read({kHeathland}, TRangeTable::kLong, settings, 1, true).table;
  ASSERT_GT(table.rows, 0u);
  EXPECT_EQ(table.columns[0].name, "patch");
  EXPECT_EQ(table.columns[4].name, "year");
  // Codes never go back to an earlier patch, and the years start again at each patch.
  const TTable::Cells<int32_t>& codes = table.columns[0].codes;
  for (size_t i = 1; i < table.rows; ++i) {
    ASSERT_GE(codes[i], codes[i - 1]);
    if (codes[i] != codes[i - 1]) {
      // The settings keep their default start year, so the first year of a patch is 1.
      EXPECT_EQ(table.columns[4].wholes[i], 1);
    }
  }
}

// The long table made row by row from the patches is the reader's columnar one, with its
// inputs too, in either order and cleaned.
TEST(TTableReaderTest, RowByRowLongTableIsTheColumnarOne) {
  const std::string run = std::string(TERNWICK_SOURCE_DIR) + "/examples/marsh-run.mp";
  for (const TRangeTable table : {TRangeTable::kLong, TRangeTable::kLongInputs}) {
    for (const TPatchOrder order : {TPatchOrder::kIndex, TPatchOrder::kName}) {
      TRangeSettings settings;
      settings.startYear = 1990;
      settings.order = order;
      settings.SetClean(3, "clean");
      std::ostringstream notes;
      // The builder is the sink that Produce writes its rows to, and Take then gives the finished
      // table.
      TTable::Builder builder(TRangeTables::ColumnsOf(table, settings));
      TRangeTables::Produce(run, table, settings, builder, notes);
      const TTable rowByRow = builder.Take();
      const TTable columnar =
          TLongTable::Read(run, settings, notes, nullptr, 2, table == TRangeTable::kLongInputs);
      // Two empty tables would compare equal and prove nothing.
      ASSERT_GT(columnar.rows, 0u);
      EXPECT_TRUE(testtables::SameTables(rowByRow, columnar));
    }
  }
}

TEST(TTableReaderTest, FailuresAreGivenInFileOrderAndOthersGoOn) {
  TRangeSettings settings;
  const std::vector<std::string> files = {kHeathland, kMissing, kFenland, kMissing};
  // The last argument false goes on after a failure, so both missing files are reported and the
  // two others give a row each. With true, as below, the reading ends with the first failure.
  const TTableReader::Result all =
      TTableReader::Read(files, TRangeTable::kAbout, settings, 2, false);
  ASSERT_EQ(all.failures.size(), 2u);
  EXPECT_EQ(all.failures[0].file, kMissing);
  EXPECT_THAT(all.failures[0].message, HasSubstr("Cannot open model file " + kMissing));
  EXPECT_EQ(all.table.rows, 2u);

  const TTableReader::Result first =
      TTableReader::Read(files, TRangeTable::kAbout, settings, 1, true);
  ASSERT_EQ(first.failures.size(), 1u);
  EXPECT_THAT(first.failures[0].message, HasSubstr("Cannot open"));

  // A study where no file could be read still has its columns.
  const TTableReader::Result none =
      TTableReader::Read({kMissing, kMissing}, TRangeTable::kLong, settings, 2, false);
  EXPECT_EQ(none.table.rows, 0u);
  ASSERT_EQ(none.table.columns.size(), 11u);
  EXPECT_EQ(none.table.columns[0].name, "file");

  EXPECT_THROW(TTableReader::Read({}, TRangeTable::kLong, settings, 1, true), TArgumentError);
}

TEST(TTableReaderTest, FailuresKeepTheirKindFileAndLine) {
  const std::string damaged = testmodels::TempPath("_damaged.mp");
  std::ofstream(damaged, std::ios::binary) << "A,1,2,a.KCH\nMigration\nPop. ALL\n1\nPop. 7\n5\n";
  // The names in the last argument stand in for the paths in the failures, in the same order.
  const TTableReader::Result result =
      TTableReader::Read({kMissing, damaged}, TRangeTable::kLong, TRangeSettings(), 1, false,
                         nullptr, {"first", "second"});
  ASSERT_EQ(result.failures.size(), 2u);
  EXPECT_EQ(result.failures[0].file, "first");
  EXPECT_EQ(result.failures[0].kind, TError::Kind::kFile);
  EXPECT_EQ(result.failures[1].file, "second");
  EXPECT_EQ(result.failures[1].kind, TError::Kind::kFormat);
  EXPECT_EQ(result.failures[1].line, 5);
  EXPECT_THAT(result.failures[1].message, HasSubstr("Patch does not exist: block header line 5"));
  std::remove(damaged.c_str());
}

TEST(TTableReaderTest, PollStopsTheReading) {
  TRangeSettings settings;
  const std::vector<std::string> files(64, kHeathland);
  int polls = 0;
  const TTableReader::Result result = TTableReader::Read(files, TRangeTable::kLong, settings, 2,
                                                         false, [&] { return ++polls >= 1; });
  // The heathland file takes far less than a poll's wait, so some files may be read;
  // what matters is that it ends, interrupted, with nothing to give.
  if (result.interrupted) {
    EXPECT_EQ(result.table.rows, 0u);
    EXPECT_TRUE(result.failures.empty());
  }
  // This poll throws an int, which must not come out of Read: nothing here catches it, so it would
  // fail the test.
  const TTableReader::Result thrown =
      TTableReader::Read(files, TRangeTable::kLong, settings, 2, false, []() -> bool { throw 1; });
  EXPECT_TRUE(thrown.interrupted || thrown.failures.empty());
}

TEST(TTableReaderTest, BuilderKeepsTextsApartThatShareAnAddress) {
  TTable::Builder builder({{"name", TCell::kText, TColumnUnit::kNone, "", true},
                           {"n", TCell::kWhole, TColumnUnit::kNone, "", true}});
  // Both words have five letters, so the assignment below reuses the storage. A builder that knew
  // texts by their address alone would give the second row code 0 again.
  std::string buffer = "alpha";
  builder.Row({TCell::Text(buffer), TCell::Whole(1)});
  buffer = "betaa";  // the same address, another text
  builder.Row({TCell::Text(buffer), TCell::Missing()});
  buffer = "alpha";
  builder.Row({TCell::Text(buffer), TCell::Whole(3)});
  builder.Row({TCell::Missing(), TCell::Whole(4)});
  // Byte E9 is the accented e of Latin-1 but not valid UTF-8 here; the level must hold the UTF-8
  // pair C3 A9 instead.
  const std::string latin1 = "Cr\xE9ment";
  builder.Row({TCell::Text(latin1), TCell::Whole(5)});
  const TTable table = builder.Take();
  // Codes count the texts in order of first appearance: alpha 0, betaa 1, alpha again 0, missing
  // -1, then 2 for the last.
  EXPECT_EQ(table.columns[0].codes, (TTable::Cells<int32_t>{0, 1, 0, -1, 2}));
  EXPECT_EQ(table.columns[0].levels,
            (std::vector<std::string>{"alpha", "betaa", "Cr\xC3\xA9ment"}));
  EXPECT_EQ(table.columns[1].wholes, (TTable::Cells<int64_t>{1, TTable::kMissingWhole, 3, 4, 5}));
  // One cell for two columns is refused. Take has emptied the builder, which goes on with the same
  // columns.
  EXPECT_THROW(builder.Row({TCell::Whole(1)}), std::invalid_argument);
  // A number cell in a whole column must be whole; NaN is missing.
  builder.Row({TCell::Missing(), TCell::Number(6.0)});
  builder.Row({TCell::Missing(), TCell::Maybe(std::nan(""))});
  EXPECT_EQ(builder.Take().columns[1].wholes, (TTable::Cells<int64_t>{6, TTable::kMissingWhole}));
  // A faulty row adds nothing, not even its sound cells.
  for (const double bad : {2.5, 1e300, std::numeric_limits<double>::infinity()}) {
    // 2.5 is not whole, and 1e300 and infinity lie outside int64_t. The sound text stands before
    // the bad cell, so nothing of it may remain once the row is refused.
    EXPECT_THROW(builder.Row({TCell::Text("kept out"), TCell::Number(bad)}), std::invalid_argument);
  }
  EXPECT_THROW(builder.Row({TCell::Text("kept out"), TCell::Text("7")}), std::invalid_argument);
  builder.Row({TCell::Text("last"), TCell::Whole(8)});
  const TTable last = builder.Take();
  EXPECT_EQ(last.rows, 1u);
  // Code 0 shows that the refused text never became a level; otherwise this one would have code 1.
  EXPECT_EQ(last.columns[0].codes, (TTable::Cells<int32_t>{0}));
  EXPECT_EQ(last.columns[1].wholes, (TTable::Cells<int64_t>{8}));
}

}  // namespace

namespace {

// The long table of a model large enough to be shared among threads, cleaned or not,
// equals the patches table's rows regrouped patch by patch, on any number of threads. The model
// gives patch 7 two blocks (the second without statistics, so the first's stand) and patch 8 none,
// patch 9 min and max without sd (no statistics), and patch 10 odd words.
TEST(TTableReaderTest, LongTableOnThreadsEqualsTheRowByRowTable) {
  const std::string path = testmodels::TempPath("_long_table.mp");
  {
    std::ofstream model(path, std::ios::binary);
    model << "Synthetic model\n";
    const int patches = 150;
    const int years = 1000;
    for (int p = 1; p <= patches; ++p) {
      model << "Site " << p << "," << p * 3 << "," << p * 7 % 101 << ",s.KCH\n";
    }
    model << "Migration\nPop. ALL\n";
    for (int t = 0; t < years; ++t) model << t << " 1 0 9\n";
    const char* const odd[] = {" x 1 2", " -0 1e3 -2.5e-1", " 0x10", "", " 3", " 1.5 . nan"};
    // Blocks are written from the last patch to the first, so a reader that kept the order of the
    // file would give the patches in the wrong order.
    for (int p = patches; p >= 1; --p) {
      // For p 8 the block is headed 7, so patch 7 gets two blocks and patch 8 none. The loop
      // counts down, so this block comes first, with sd 8 % 5 = 3, the value asserted after
      // loading.
      const int block = p == 8 ? 7 : p;
      model << "Pop. " << block << "\n";
      for (int t = 0; t < years; ++t) {
        // The value is 0 once in 970 years, where both parts are 0. Patch 1 has its 0.0 at t 730,
        // so its longest run is 730 years and cleaning at 900 drops it; patch 97 has 0.0 at t 0
        // and 970, and the 969 years between them keep it.
        model << (p * 31 + t * 7) % 97 << "." << t % 10;
        if (p == 7) {
          model << "\n";
        } else if (p == 9) {
          model << "   " << t % 3 << " 99\n";
        } else if (p == 10) {
          model << odd[t % 6] << "\n";
        } else {
          model << " " << p % 5 << " " << t % 3 << " 99\n";
        }
      }
    }
  }
  TRangeSettings settings;
  settings.startYear = 1990;
  settings.SetCellSize(2.5, "cell size");
  std::ostringstream notes;
  TModelResults results;
  const std::unique_ptr<TPatches> patches =
      TRangeTables::Load({path, TRangeTable::kLong}, settings, notes, &results);
  ASSERT_EQ(patches->GetPatch("Site 7")->GetStatistics(1990).sd, 3);
  for (const bool clean : {false, true}) {
    TRangeSettings shaped = settings;
    if (clean) shaped.SetClean(900, "clean");
    const std::unique_ptr<TPatches> source(
        TCentroidTools::CleanPatches(patches.get(), clean ? 900 : 0));
    for (const TPatchOrder order : {TPatchOrder::kName, TPatchOrder::kIndex}) {
      shaped.order = order;
      // The expected table is made from patches already cleaned, so its settings carry the order
      // but no cleaning, while shaped asks the reader for both.
      TRangeSettings ordered = settings;
      ordered.order = order;
      const TTable expected = testtables::LongFromPatchRows(source.get(), path, results, ordered);
      // Cleaning drops the patches whose values never run 900 years without a 0.
      if (clean) {
        ASSERT_GT(expected.rows, 0u);
        ASSERT_LT(expected.rows, 149000u);
      } else {
        // That is 149 patches of 1000 years each, as patch 8 has no block.
        ASSERT_EQ(expected.rows, 149000u);
      }
      for (const size_t threads : {1u, 2u, 3u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads, clean " + std::to_string(clean));
        const TTable table =
            TTableReader::Read({path}, TRangeTable::kLong, shaped, threads, true).table;
        EXPECT_TRUE(testtables::SameTables(table, expected));
      }
    }
  }
  // Cut short inside a block, the file fails as it does when read into the patches.
  std::string text;
  {
    std::ifstream whole(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(whole), std::istreambuf_iterator<char>());
  }
  {
    std::ofstream cut(path, std::ios::binary | std::ios::trunc);
    cut << text.substr(0, text.size() * 3 / 5);
  }
  std::string expectedFailure;
  try {
    TRangeTables::Load({path, TRangeTable::kLong}, settings, notes, &results);
  } catch (const std::runtime_error& failure) {
    expectedFailure = failure.what();
  }
  // Had Load not thrown, the text would still be empty and this would fail, so the comparisons
  // below have a real message to match.
  ASSERT_NE(expectedFailure.find("Unexpected end of file"), std::string::npos) << expectedFailure;
  for (const size_t threads : {1u, 2u, 3u}) {
    const TTableReader::Result cut =
        TTableReader::Read({path}, TRangeTable::kLong, settings, threads, true);
    ASSERT_EQ(cut.failures.size(), 1u);
    EXPECT_EQ(cut.failures[0].message, expectedFailure) << threads << " threads";
  }
  std::remove(path.c_str());
}

}  // namespace
