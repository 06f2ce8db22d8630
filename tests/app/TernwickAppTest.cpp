/*
 * Runs the population table program inside the test process and compares its exit status, output
 * and error text with exact expectations. Model files are composed from short strings, written to
 * temporary paths and handed over as the first argument, followed by the start year and the
 * delimiter. One test skips the files and writes the table from patches built in memory; another
 * passes a stream that refuses writes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>

#include "TestModels.h"
#include "app/TernwickApp.h"
#include "model/TPatches.h"

using namespace ternwick;

using ::testing::HasSubstr;

namespace {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome RunWith(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunTernwick(args, out, err);
  return {status, out.str(), err.str()};
}

// Writes `text` to a fresh file under the test temp directory and returns its path.
std::string ModelFile(const std::string& text) {
  const std::string path = testmodels::TempPath(".mp");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program opens it.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// A model file from patch lines and the blocks that follow "Pop. ALL".
std::string Model(const std::string& patchLines, int years, const std::string& blocks) {
  std::string text = "Title\n" + patchLines + "Migration\nPop. ALL\n";
  // The "Pop. ALL" block takes one line a year, so `years` must match the number of lines in each
  // patch block that follows.
  for (int i = 0; i < years; ++i) text += "0\n";
  return ModelFile(text + blocks);
}

const char kTwoPatches[] =
    "A,1,2,a.KCH\n"
    "B,3.5,4,b.KCH\n";

TEST(TernwickAppTest, WrongArgumentCountPrintsUsage) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"f", "2000"}, {"f", "2000", ",", "x"}}) {
    const Outcome run = RunWith(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Usage: Ternwick file start_year delimiter\n");
  }
}

TEST(TernwickAppTest, TableOfACollection) {
  TPatches patches;
  auto* a = new TPatch("A", "", 1, 2);
  a->SetYear(2000, 10);
  a->SetYear(2001, 12);
  // Seven digits show that the population is printed in full: a stream's default precision of six
  // would give 1.23457e+06.
  a->SetYear(2003, 1234567);
  auto* b = new TPatch("B", "", 3.5, 4);
  b->SetYear(2000, 20);
  // B goes in before A, yet the table lists A first, so the order comes from the names and not
  // from the insertion.
  patches.AddPatch(b);
  patches.AddPatch(a);
  std::ostringstream out;
  WritePopulationTable(&patches, ",", out);
  // 2001: the last patch lacks the year; 2002: nobody has it.
  EXPECT_EQ(out.str(),
            "Populations loaded: 2\n2000,1:2:10,3.5:4:20\n2001,1:2:12,\n2002,\n"
            "2003,1:2:1234567,\n");
}

TEST(TernwickAppTest, DelimiterRulesAndNameOrder) {
  // Patch "9" sorts after "10"; it has no population in 2001, so that line ends with the
  // delimiter that followed the entry of "10". Nobody has 2002 inside the span.
  const std::string patches = "9,1,1,a.KCH\n10,2,2,b.KCH\nZ,0,0,z.KCH\n";
  const std::string blocks =
      "Pop. 1\n5 0\n\n7 0\n"  // "9": 2000 and 2001 (blank line skipped)
      "Pop. 2\n6 0\n3 0\n"    // "10"
      "Pop. 3\n0 0\n-1 0\n";  // "Z": a zero and a negative still print
  const std::string file = Model(patches, 2, blocks);
  struct Case {
    const char* name;
    std::string delimiter;
    std::string want;
  };
  // An entry is x:y:population, and the delimiter follows the year and separates the entries. With
  // "," the year 2000 gives "2000,2:2:6,1:1:5,0:0:0"; with an empty delimiter the same parts run
  // together as "20002:2:61:1:50:0:0". Names sort as text, so "10" comes before "9" and "Z" is
  // last.
  const Case cases[] = {
      {"comma", ",", "2000,2:2:6,1:1:5,0:0:0\n2001,2:2:3,1:1:7,0:0:-1\n"},
      {"empty", "", "20002:2:61:1:50:0:0\n20012:2:31:1:70:0:-1\n"},
      {"several characters", " | ",
       "2000 | 2:2:6 | 1:1:5 | 0:0:0\n2001 | 2:2:3 | 1:1:7 | 0:0:-1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = RunWith({file, "2000", c.delimiter});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Populations loaded: 3\n" + c.want);
  }
}

TEST(TernwickAppTest, StartYearIsReadAsAtolReadsItButMustBeginWithANumber) {
  // Index 1 twice: B gets no block and so no population.
  const std::string file = Model("A,1,1,a.KCH\nB,2,2,b.KCH\n", 1, "Pop. 1\n5 0\nPop. 1\n6 0\n");
  // The second block for patch 1 replaces the first, so A shows 6 and not 5. B is last and has no
  // value, which leaves the delimiter after A's entry at the end of the line.
  EXPECT_EQ(RunWith({file, "1990xyz", ";"}).out, "Populations loaded: 2\n1990;1:1:6;\n");
  EXPECT_EQ(RunWith({file, " +7", ","}).out, "Populations loaded: 2\n7,1:1:6,\n");
  // In " + 3" a blank parts the sign from the digit, so no number begins there, while " +7" above
  // is accepted.
  for (const char* year : {"abc", "", "-", " + 3", "x1990"}) {
    SCOPED_TRACE(year);
    const Outcome run = RunWith({file, year, ","});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Start year " + std::string(year) + " is not a number\n");
  }
}

TEST(TernwickAppTest, OnePatchLinesHaveNoTrailingDelimiter) {
  // The start year -1 makes the second line year 0. The coordinate 1e-05 and the population 0.1
  // must come back in their short forms, and 1234567 without an exponent.
  const std::string file = Model("Only,0.5,1e-05,a.KCH\n", 2, "Pop. 1\n1234567 0\n0.1 0\n");
  EXPECT_EQ(RunWith({file, "-1", ","}).out,
            "Populations loaded: 1\n-1,0.5:1e-05:1234567\n0,0.5:1e-05:0.1\n");
}

TEST(TernwickAppTest, InputWithoutPatchesIsAnErrorNamingTheFile) {
  // The last text is split into two literals because a hex escape takes in as many hex digits as
  // follow: written as one, the E would become part of \x7f.
  for (const char* text : {"", "just a title\n", "name,x,y\nA,1,2\n",
                           "\x7f"
                           "ELF\x02\x01"}) {
    const std::string file = ModelFile(text);
    const Outcome run = RunWith({file, "2000", ","});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "No patch list found in " + file + ": it does not look like a model file\n");
  }
}

TEST(TernwickAppTest, ModelWithoutResultsPrintsTheHeaderAndANote) {
  const std::string file = ModelFile(std::string(kTwoPatches) + "Migration\n");
  const Outcome run = RunWith({file, "2000", ","});
  // A model that was not run is no failure: the status stays 0 and the note goes to the error
  // stream, so the output still holds just the header.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Populations loaded: 2\n");
  EXPECT_EQ(run.err, "Note: " + file +
                         " holds no simulation results (the model was saved before it was run)\n");
}

TEST(TernwickAppTest, FailuresPrintTheirMessageAndExitWithOne) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  };
  const std::string badIndex = Model(kTwoPatches, 1, "Pop. 7\n1 0\n");
  const Case cases[] = {
      {"reader message",
       {badIndex, "2000", ","},
       "Patch does not exist: block header line 7 of " + badIndex +
           " names patch 7; the patch list has 2 patches\n"},
      {"missing file",
       {"/no/such/file.mp", "2000", ","},
       "Cannot open model file /no/such/file.mp: No such file or directory\n"},
      {"start year out of range",
       {badIndex, "99999999999999999999", ","},
       "Start year 99999999999999999999 is out of range (-9223372036854775808 to "
       "9223372036854775807)\n"},
  };
  // The out-of-range case uses the file with the bad index, yet the message is about the year: the
  // start year is checked before the file's contents are reported on.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = RunWith(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.message);
  }
}

// A stream buffer that refuses every write, as a full disk does.
class FullBuffer : public std::streambuf {
 protected:
  // Returning end-of-file, or fewer characters than asked for as below, makes the stream set
  // badbit, which is how the program can notice the failure.
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(TernwickAppTest, FailedWriteIsAFailure) {
  const std::string file = Model(kTwoPatches, 1, "Pop. 1\n1 0\nPop. 2\n2 0\n");
  // The stream keeps a pointer to this buffer, so the buffer is declared first and outlives it.
  FullBuffer full;
  std::ostream out(&full);
  std::ostringstream err;
  EXPECT_EQ(RunTernwick({file, "2000", ","}, out, err), 1);
  EXPECT_THAT(err.str(), HasSubstr("Cannot write to standard output"));
}

}  // namespace
