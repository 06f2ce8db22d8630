/*
 * Turns the differences between a low and a high model into a table of sampled values, then writes
 * each row of the table as a model file. LatinHypercube supplies the draws, Make spreads them
 * between the values of the two files and names in kept what it cannot vary, WriteCsv and ReadCsv
 * carry the table through text, and Write applies each row to a base model. Low creates both
 * low.mp and high.mp, so it comes before a Make that reads them.
 */
#include "writer/TDesign.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/TError.h"
#include "model/TModelResults.h"
#include "model/TPatchLine.h"
#include "model/TPatches.h"
#include "reader/TMPParser.h"
#include "writer/TModelEditor.h"

namespace ternwick {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

TEST(TDesignTest, LatinHypercubeDrawsOneInEachStratumTheSameOnEveryPlatform) {
  const std::vector<std::vector<double>> draws = TDesign::LatinHypercube(3, 50, 7);
  for (const std::vector<double>& group : draws) {
    std::vector<int> strata;
    for (const double u : group) {
      ASSERT_TRUE(u >= 0 && u < 1);
      // The stratum of a draw is its place among 50 equal parts: 0.37 * 50 = 18.5 falls in stratum
      // 18.
      strata.push_back(static_cast<int>(u * 50));
    }
    std::sort(strata.begin(), strata.end());
    // Sorted, the strata must read 0 to 49, which holds only if none is missed or drawn twice.
    for (int k = 0; k < 50; ++k) EXPECT_EQ(strata[static_cast<size_t>(k)], k);
  }
  EXPECT_NE(draws[0], draws[1]);  // the groups draw on their own
  EXPECT_EQ(TDesign::LatinHypercube(3, 50, 7), draws);
  EXPECT_NE(TDesign::LatinHypercube(3, 50, 8), draws);
  // PCG32 with seed 1: these numbers on every platform.
  const std::vector<std::vector<double>> pinned = TDesign::LatinHypercube(2, 4, 1);
  // The comparison has no tolerance. The four draws fall in quarters 0, 2, 3 and 1, one in each,
  // in shuffled order.
  EXPECT_EQ(pinned[0], (std::vector<double>{0.12712102863766148, 0.52681681455483254,
                                            0.94673364449163433, 0.36622532337200725}));
  EXPECT_EQ(pinned[1][3], 0.097919168487346664);
  EXPECT_THROW(TDesign::LatinHypercube(1, 0, 1), TArgumentError);
}

class TDesignFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ternwick-design-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    model_ = std::string(TERNWICK_SOURCE_DIR) + "/examples/marsh-run.mp";
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // A low model: the run with the edits made.
  std::string Low(const std::vector<std::string>& edits) const {
    // Both ends come from the run file: low.mp takes the edits, while high.mp keeps the values and
    // loses the results. The path of low.mp is returned; the tests find high.mp by its name.
    TModelEditor::Edit(model_, Path("low.mp"), edits, {});
    TModelEditor::Options strip;
    strip.stripResults = true;
    TModelEditor::Edit(model_, Path("high.mp"), {}, strip);
    return Path("low.mp");
  }
  static std::string Column(const TDesign::Table& table, const std::string& name, size_t row) {
    const auto at = std::find(table.header.begin(), table.header.end(), name);
    // EXPECT is used because a failed ASSERT returns without a value, which a function that
    // returns a string does not allow; the next line covers an absent column.
    EXPECT_NE(at, table.header.end()) << name;
    return at == table.header.end() ? "" : table.rows[row][static_cast<size_t>(at - table.header.begin())];
  }

  fs::path dir_;
  std::string model_;
};

TEST_F(TDesignFilesTest, ValuesGroupsRoundingAndPairedDraws) {
  // These edits are the differences that the design has to find. k_change[2] differs too, but must
  // be named in kept instead of sampled.
  Low({"rmax[*]*=0.5", "carrying_capacity[1]=1", "carrying_capacity[2]=2",
       "stage_matrix[1](1,2)=0.25", "stage_matrix[1](2,1)=0.25", "replications=40",
       "k_change[2]=0.3"});
  std::vector<std::string> kept;
  const TDesign::Table table = TDesign::Make(Path("low.mp"), Path("high.mp"), 8, 3, nullptr, kept);
  ASSERT_EQ(table.rows.size(), 8u);
  EXPECT_EQ(table.header[0], "file");
  EXPECT_EQ(table.rows[7][0], "low_8.mp");
  for (const char* group : {"u_replications", "u_rmax", "u_carrying_capacity",
                            "u_stage_matrix1_fecundity", "u_stage_matrix1_survival"}) {
    EXPECT_NE(std::find(table.header.begin(), table.header.end(), group), table.header.end())
        << group;
  }
  EXPECT_THAT(kept, ::testing::Contains(HasSubstr("k_change[2] differs")));
  // Draws given: u = 0.5 puts K of patch 1 (1 to 600) at 300.5, rounded half to even to
  // 300, and K of patch 2 (2 to 40) at 21; replications (40 to 50) at 45. A draw that
  // puts K of patch 1 at 300.7 rounds it to 301, not down.
  TDesign::Table draws{{"u_replications", "u_rmax", "u_carrying_capacity",
                        "u_stage_matrix1_fecundity", "u_stage_matrix1_survival"},
                       {{"0.5", "0.5", "0.5", "0", "0.999"},
                        {"0.5", "0.5", "0.5003338898163606", "0", "0.999"}}};
  // The sample count is 0 because the draws set the number of rows: two in, two out. A value is
  // low + u * (high - low), so u 0.999 gives 0.25 + 0.999 * 0.0705 = 0.3204295 for (1,2).
  const TDesign::Table half = TDesign::Make(Path("low.mp"), Path("high.mp"), 0, 3, &draws, kept);
  ASSERT_EQ(half.rows.size(), 2u);
  EXPECT_EQ(Column(half, "carrying_capacity[1]", 0), "300");
  EXPECT_EQ(Column(half, "carrying_capacity[2]", 0), "21");
  EXPECT_EQ(Column(half, "replications", 0), "45");
  EXPECT_EQ(Column(half, "carrying_capacity[1]", 1), "301");
  // The elements share draws as the file's Constraints Matrix splits them: this model
  // marks its row 1 survivals and its row 2 fecundities, so (1,2), 0.25 to 0.3205, moves
  // with u_stage_matrix1_survival and (2,1), 0.25 to its high, with the fecundities (u 0).
  EXPECT_EQ(Column(half, "stage_matrix[1](1,2)", 0), "0.32042950000000003");
  EXPECT_EQ(Column(half, "stage_matrix[1](2,1)", 0), "0.25");
  // A second design reuses the first one's draws: paired sample by sample.
  const TDesign::Table paired = TDesign::Make(Path("low.mp"), Path("high.mp"), 0, 99, &table, kept);
  // This design has seed 99 and the first had seed 3, so equal columns show that the draws came
  // from the first table.
  for (size_t k = 0; k < 8; ++k) EXPECT_EQ(Column(paired, "u_rmax", k), Column(table, "u_rmax", k));
  // The CSV reads back as written.
  std::ostringstream csv;
  TDesign::WriteCsv(table, csv);
  // This name holds a comma, so its header cell has to be quoted or it would read back as two.
  EXPECT_THAT(csv.str(), HasSubstr(",\"stage_matrix[1](1,2)\","));
  const TDesign::Table again = TDesign::ReadCsv(csv.str(), "design.csv");
  EXPECT_EQ(again.header, table.header);
  EXPECT_EQ(again.rows, table.rows);
}

TEST_F(TDesignFilesTest, EachRowIsAFileAndAFailingRowWritesNothing) {
  Low({"rmax[*]*=0.5", "carrying_capacity[1]=1"});
  std::vector<std::string> kept;
  TDesign::Table table = TDesign::Make(Path("low.mp"), Path("high.mp"), 4, 5, nullptr, kept);
  // Index 2 is the third row, low_3.mp, and its last column is carrying_capacity[1], as the
  // message below shows.
  table.rows[2].back() = "10.5";  // a fraction in a whole-number field
  std::vector<std::string> failures;
  // Write goes on past a failing row and returns how many failed; the callback gets the rows
  // counted from 1.
  const size_t failed = TDesign::Write(
      table, model_, Path("runs"), 2, false,
      [&](size_t row, const std::string& file, const std::string& message) {
        failures.push_back(std::to_string(row) + " " + file + ": " + message);
      },
      nullptr);
  EXPECT_EQ(failed, 1u);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_THAT(failures[0], HasSubstr("3 low_3.mp: Edit 'carrying_capacity[1]=10.5'"));
  EXPECT_FALSE(fs::exists(Path("runs/low_3.mp")));
  TModelResults read;
  // The temporary unique_ptr takes over the patches and frees them at once, as the test looks at
  // read alone.
  std::unique_ptr<TPatches>(TMPParser::LoadMP(Path("runs/low_2.mp"), 1, &read));
  EXPECT_EQ(read.timeSteps, 0);  // the results left out
  EXPECT_EQ(std::string(TPatchLine::Field(read.patchLines[0], 6)),
            Column(table, "carrying_capacity[1]", 1));
  // Files that exist are failures unless overwriting.
  EXPECT_EQ(TDesign::Write(table, model_, Path("runs"), 1, false, nullptr, nullptr), 4u);
  // With overwriting, the three files that exist are replaced and just row 3, with its 10.5, still
  // fails. Without it those three fail as well, which makes the 4 above.
  EXPECT_EQ(TDesign::Write(table, model_, Path("runs"), 1, true, nullptr, nullptr), 1u);
}

// What cannot vary is named, line by line: the stage block's own lines and the
// management actions too.
TEST_F(TDesignFilesTest, DifferencesThatCannotVaryAreNamed) {
  std::ifstream file(model_, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), {});
  const std::string low = (dir_ / "low.mp").string();
  std::ofstream(low, std::ios::binary) << bytes;
  // The lengths 17 and 14 are those of the texts sought, so each replacement takes out exactly
  // what was found. If the example no longer held a text, find would give npos and replace would
  // throw.
  bytes.replace(bytes.find("adults 2\n0.500000"), 17, "grown 2\n0.600000");
  bytes.replace(bytes.find("0 (pop mgmnt)\n"), 14,
                "1 (pop mgmnt)\n0 1   1   1   1   1   1 0 0 4 0.0000  1  1 0 0 0 0 0.0000 0 0 0 0\n");
  const std::string high = (dir_ / "high.mp").string();
  std::ofstream(high, std::ios::binary) << bytes;
  std::vector<std::string> kept;
  TDesign::Compare(low, high, kept);
  EXPECT_THAT(kept, ::testing::Contains(HasSubstr(
                        "line 154 (stage block) differs (\"adults 2\" and \"grown 2\")")));
  EXPECT_THAT(kept, ::testing::Contains(HasSubstr("line 155 (stage block) differs")));
  EXPECT_THAT(kept, ::testing::Contains(HasSubstr("the management actions differ in number (0 and 1)")));
}

TEST_F(TDesignFilesTest, NamesThatMeetInOneFileWriteNothing) {
  const std::vector<std::string> header = {"file", "rmax[1]"};
  fs::create_directory(Path("runs"));
  std::ofstream(Path("keep.txt")) << "keep\n";
  // The target is relative to the directory of the link, so runs/link.mp leads to keep.txt one
  // level up.
  fs::create_symlink("../keep.txt", Path("runs/link.mp"));
  std::ofstream(Path("runs/design.csv")) << "file,rmax[1]\ndesign.csv,2\n";
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> rows;
    const char* message;
  };
  const Case cases[] = {
      {"one name twice", {{"same.mp", "1.1"}, {"b.mp", "2"}, {"same.mp", "3.3"}},
       "rows 1 and 3 name one file ('same.mp'"},
      {"names that differ in case", {{"a.mp", "1.1"}, {"A.MP", "2"}},
       "rows 1 and 2 name one file ('a.mp', 'A.MP'"},
      {"a symbolic link", {{"link.mp", "2"}}, "is a symbolic link"},
      {"the design's own file", {{"design.csv", "2"}}, "which the design reads"},
      {"a path", {{"../x.mp", "2"}}, "is not a plain file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TDesign::Table table{header, c.rows};
    // Overwriting must not lift these refusals, so each case runs both ways.
    for (const bool overwrite : {false, true}) {
      EXPECT_THAT(
          [&] {
            TDesign::Write(table, model_, Path("runs"), 4, overwrite, nullptr, nullptr,
                           Path("runs/design.csv"));
          },
          ::testing::Throws<TFormatError>(
              ::testing::Property(&std::runtime_error::what, HasSubstr(c.message))));
    }
    // The two entries are link.mp and design.csv: sound rows beside a bad one, such as b.mp, are
    // not written either.
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("runs")), {}), 2);
  }
  std::ifstream kept(Path("keep.txt"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep\n");
  // An interrupt lets no further row be written.
  const TDesign::Table many{header, {{"r1.mp", "2"}, {"r2.mp", "2"}, {"r3.mp", "2"}}};
  EXPECT_THROW(TDesign::Write(many, model_, Path("stopped"), 1, false, nullptr, nullptr, "",
                              [] { return true; }),
               TCancelledError);
  // directory_iterator throws for a directory that does not exist, so Write has to create it
  // before it stops.
  EXPECT_LE(std::distance(fs::directory_iterator(Path("stopped")), {}), 1);
  // A table saved by Excel as "CSV UTF-8" opens with a byte order mark.
  EXPECT_EQ(TDesign::ReadCsv("\xEF\xBB\xBF" "file,rmax[1]\na.mp,2\n", "d.csv").header[0], "file");
}

TEST_F(TDesignFilesTest, LowAndHighOfDifferentShapesAreRefused) {
  const std::string bff = std::string(TERNWICK_SOURCE_DIR) + "/tests/reader/layout/bff.mp";
  std::vector<std::string> kept;
  // The low model has 1 patch and the high one 24, so their patches cannot be paired; the message
  // gives the count of the low model first.
  EXPECT_THAT([&] { TDesign::Make(bff, model_, 4, 1, nullptr, kept); },
              ::testing::Throws<TArgumentError>(::testing::Property(
                  &std::runtime_error::what, HasSubstr("differ in their patches (1 and 24)"))));
}

}  // namespace
}  // namespace ternwick
