/*
 * Feeds TMPParser::LoadMP model texts built in memory or on disk and compares the patches, the
 * results and the error messages with expected ones. Two readings are covered: a lenient one that
 * goes by marker words, and a strict one by line position, chosen by the signature line that
 * Layout() writes. Small builders stack on each other (P, StageBlock, Management, RunSections,
 * Results), so a line added to one shifts the line numbers in the messages expected further on.
 * The later tests compare one thread with three, and reading into patches with reading into
 * columns.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "TestModels.h"
#include "model/TError.h"
#include "model/TModelResults.h"
#include "model/TNumberTools.h"
#include "reader/TMPParser.h"

using namespace ternwick;

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {

// A compact text of a collection: "r=2.5 | North(10,20) 2000:500 2001:480 | ...".
std::string Describe(const TPatches& patches) {
  // Patches come in the order of GetPatchList(), which the expected texts show to be by name: the
  // worked example lists North, South, East and reads back as East, North, South. A patch without
  // years prints just its name and position, so it stays distinct from one whose years hold 0.
  std::string text = "r=" + TNumberTools::DoubleToString(patches.GetResolution());
  for (const TPatch* patch : patches.GetPatchList()) {
    text += " | " + patch->GetName() + "(" + TNumberTools::DoubleToString(patch->GetX()) + "," +
            TNumberTools::DoubleToString(patch->GetY()) + ")";
    for (long year : patch->GetYearList()) {
      text += " " + std::to_string(year) + ":" + TNumberTools::DoubleToString(patch->GetYear(year));
    }
  }
  return text;
}

// Reads a model text without asking for results, so Describe() sees names, positions and yearly
// populations. LoadMP hands over a collection that the caller must delete; the unique_ptr does so
// once the text is made.
std::string Load(const std::string& file, long startYear = 2000) {
  std::istringstream input(file);
  std::unique_ptr<TPatches> patches(TMPParser::LoadMP(input, startYear));
  return Describe(*patches);
}

// There is no signature line, so this goes through the marker reading. The two lines under "Pop.
// ALL" set two years a block; the blocks come in the order 1, 3, 2 and are matched by index; the
// blank line in block 1 is skipped; and the first number of a line is the population, so "500 450
// 550" gives 500.
const char kWorkedExample[] =
    "Example population model\n"
    "Map resolution 2.5 km\n"
    "North,10.0,20.0,500,north.KCH\n"
    "South,15.5,8.0,300,south.KCH\n"
    "East,30.0,12.0,0,east.KCH\n"
    "Migration\n"
    "1 2 3\n"
    "Pop. ALL\n"
    "800 700 900\n"
    "780 680 880\n"
    "Pop. 1\n"
    "500 450 550\n"
    "\n"
    "480 430 530\n"
    "Pop. 3\n"
    "0 0 0\n"
    "0 0 0\n"
    "Pop. 2\n"
    "300 250 350\n"
    "290 240 340\n";

// The zeros in the block of East must come back as years that hold 0, not as absent years.
const char kWorkedResult[] =
    "r=2.5 | East(30,12) 2000:0 2001:0 | North(10,20) 2000:500 2001:480 | "
    "South(15.5,8) 2000:300 2001:290";

TEST(TMPParserTest, TokenizeSplitsAtEveryDelimiterCharacter) {
  struct Case {
    const char* text;
    const char* delimiters;
    std::vector<std::string> want;
  };
  // Each character of the delimiter string splits on its own, and empty pieces are dropped. With
  // "km", the text "kmDomain 2.5 km" splits at the first k and m and again at the m inside
  // "Domain", which leaves "Do" and "ain 2.5 ". As a resolution line, "Domain 2.5 km" reads as 0
  // further down.
  const Case cases[] = {
      {"Map resolution 2.5 km", "km", {"Map resolution 2.5 "}},
      {"kmDomain 2.5 km", "km", {"Do", "ain 2.5 "}},
      {"Pop. 12", ". ", {"Pop", "12"}},
      {"A,,3,4,a.KCH,", ",", {"A", "3", "4", "a.KCH"}},
      {"", ",", {}},
      {",,,", ",", {}},
  };
  for (const Case& c : cases) {
    // The token already in the vector must survive: Tokenize appends and does not clear. A caller
    // that reuses a vector has to empty it first.
    std::vector<std::string> tokens = {"kept"};
    TMPParser::Tokenize(c.text, tokens, c.delimiters);
    std::vector<std::string> want = {"kept"};
    want.insert(want.end(), c.want.begin(), c.want.end());
    EXPECT_EQ(tokens, want) << c.text;
  }
}

TEST(TMPParserTest, ParsePatchLineKeepsTheNameAndDropsEmptyFields) {
  // The empty field between the commas vanishes, so x is 3 and y is 4e1 = 40. By the same rule
  // "A,,3" is left with two fields and is refused. In the program's own layout an empty coordinate
  // is an error instead, which a later table checks.
  std::unique_ptr<TPatch> patch(TMPParser::ParsePatchLine(" North ,,3,4e1,x.KCH"));
  EXPECT_EQ(patch->GetName(), " North ");
  EXPECT_EQ(patch->GetNote(), "");
  EXPECT_DOUBLE_EQ(patch->GetX(), 3);
  EXPECT_DOUBLE_EQ(patch->GetY(), 40);
  // The lambda deletes the result so that nothing leaks should the call return instead of
  // throwing.
  EXPECT_THAT([] { delete TMPParser::ParsePatchLine("A,,3"); },
              ThrowsMessage<std::runtime_error>(HasSubstr("fewer than three fields")));
}

TEST(TMPParserTest, ReadsWellFormedModels) {
  struct Case {
    const char* name;
    std::string file;
    std::string want;
  };
  // Two rows need tracing. In "more blocks than patches" the line "7" has one character and counts
  // as blank, so the single year takes 9 from "9 9", and blocks 2 and 3, which have no patch, are
  // passed over. In "blank lines count in the total block" the two blank lines under "Pop. ALL"
  // still make two years. A model without a km line gets resolution 1.
  const Case cases[] = {
      {"worked example", kWorkedExample, kWorkedResult},
      {"windows line ends",
       "Res 2 km\r\nA,1,2,x.KCH\r\nMigration\r\nPop. ALL\r\n1\r\n\r\n"
       "Pop. 1\r\n5 1 1 1\r\n\r\n6 1 1 1\r\n",
       "r=2 | A(1,2) 2000:5 2001:6"},
      {"empty input", "", "r=1"},
      {"no resolution line", "A,1,2,x.KCH\nMigration\n", "r=1 | A(1,2)"},
      {"only the first km line counts", "a 3 km\nb 4 km\nA,1,2,x.KCH\nMigration\n", "r=3 | A(1,2)"},
      {"letter before the number", "Domain 2.5 km\n", "r=0"},
      {"patch line sets the resolution", "7 km,1,2,x.KCH\nMigration\n", "r=7 | 7 km(1,2)"},
      {"title with Pop opens the list", "Pop survey,1,2\nMigration\n", "r=1 | Pop survey(1,2)"},
      {"migration before the list closes it", "x.KCH Migration\nA,1,2,x.KCH\n", "r=1"},
      {"last line without line feed", "A,1,2,x.KCH\nB,3,4,x.KCH", "r=1 | A(1,2) | B(3,4)"},
      {"year count of zero", "A,1,2,x.KCH\nB,3,4,x.DCH\nMigration\nPop. ALL\nPop. 1\nPop. 2\n",
       "r=1 | A(1,2) | B(3,4)"},
      {"blank lines count in the total block",
       "A,1,2,x.KCH\nMigration\nPop. ALL\n\n\nPop. 1\n7 0\n8 0\n", "r=1 | A(1,2) 2000:7 2001:8"},
      {"more blocks than patches",
       "A,1,2,x.KCH\nMigration\nPop. ALL\n1\nPop. 1\n7\n9 9\nPop. 2\n8 8\nPop. 3\n",
       "r=1 | A(1,2) 2000:9"},
      {"later block for the same index wins",
       "A,1,2,x.KCH\nB,3,4,x.KCH\nMigration\nPop. ALL\n1\nPop. 1\n10\nPop. 1\n20\n",
       "r=1 | A(1,2) 2000:20 | B(3,4)"},
      {"population section without patches", "x.KCH Migration\nPop. ALL\n1\n2\nPop. 1\n", "r=1"},
      {"first word of a data line", "A,1,2,x.KCH\nMigration\nPop. ALL\n1\nPop. 1\n  \t5 6\n",
       "r=1 | A(1,2) 2000:5"},
      {"section after the last block",
       "A,1,2,x.KCH\nMigration\nPop. ALL\n1\nPop. 1\n5 1\nHarvest\n???\n", "r=1 | A(1,2) 2000:5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(c.file), c.want);
  }
}

TEST(TMPParserTest, YearsFollowTheStartYear) {
  // Years count up from the start year, so two data lines from -1 are the years -1 and 0. With
  // LONG_MAX one year still fits; a second would overflow, and the table of malformed models
  // expects an error for that.
  EXPECT_EQ(Load(kWorkedExample, -1),
            "r=2.5 | East(30,12) -1:0 0:0 | North(10,20) -1:500 0:480 | "
            "South(15.5,8) -1:300 0:290");
  EXPECT_EQ(Load("A,1,2,x.KCH\nMigration\nPop. ALL\n1\nPop. 1\n5 1\n", LONG_MAX),
            "r=1 | A(1,2) " + std::to_string(LONG_MAX) + ":5");
}

TEST(TMPParserTest, ReportsMalformedModels) {
  struct Case {
    const char* name;
    std::string file;
    long startYear;
    std::string message;
  };
  const std::string twoPatches = "A,1,2,x.KCH\nB,3,4,x.KCH\nMigration\nPop. ALL\n1\n2\n";
  // Indices start at 1, so 0 is as unknown as 3. A short block can be noticed by the next header,
  // by a line that does not begin with a number or by the end of the file, and each has its own
  // message. The last row writes out the largest long, so it holds where long has 64 bits; there
  // the overflow is reported although the block has no data lines either.
  const Case cases[] = {
      {"unknown block index", twoPatches + "Pop. 3\n1\n2\nPop. 1\n1\n2\n", 0,
       "Patch does not exist: block header line 7 names patch 3; the patch list has 2 patches"},
      {"index zero", twoPatches + "Pop. 0\n1\n2\n", 0,
       "Patch does not exist: block header line 7 names patch 0; the patch list has 2 patches"},
      {"index that is no number", twoPatches + "Pop. x\n1\n2\n", 0,
       "Block header line 7 has no patch index"},
      {"block one line short", twoPatches + "Pop. 1\n10 0\nPop. 2\n20 0\n21 0\nHarvest\n", 0,
       "Block header line 9 comes inside the block of patch 1, which has 1 of the 2 years of "
       "\"Pop. ALL\""},
      {"last block one line short",
       twoPatches + "Pop. 1\n10 0\n11 0\nPop. 2\n20 0\nHarvest results\n", 0,
       "Data line 12 of the block of patch 2 does not begin with a number: \"Harvest results\""},
      {"middle block one line long", twoPatches + "Pop. 1\n10 0\n11 0\n11 0\nPop. 2\n20 0\n21 0\n",
       0,
       "Line 10 should be a block header \"Pop. <index>\", not \"11 0\": the block of patch 1 "
       "before it has more lines than the 2 years of \"Pop. ALL\""},
      {"data line that is no number", twoPatches + "Pop. 1\n10 0\nn/a 0\n", 0,
       "Data line 9 of the block of patch 1 does not begin with a number: \"n/a 0\""},
      {"no block header", twoPatches, 0,
       "Unexpected end of file after line 6: the population section has no patch block"},
      {"block cut short", twoPatches + "Pop. 1\n55\n", 0,
       "Unexpected end of file after line 8: the block of patch 1 has 1 of 2 data lines"},
      {"missing block", twoPatches + "Pop. 1\n11\n12\n", 0,
       "Unexpected end of file after line 9: read 1 of 2 patch blocks"},
      {"duplicate name", "A,1,2,x.KCH\nB,3,4,x.KCH\nA,5,6,x.KCH\n", 0,
       "Duplicate patch name \"A\" at line 3 (first at line 1)"},
      {"short patch line", "A,1,2,x.KCH\n\nMigration\n", 0,
       "Patch line 2 has fewer than three fields; a patch line starts with name, x, y"},
      {"no model at all", "# Notes\nPop goes the weasel\n", 0,
       "The file does not look like a model file: its first line is not \"Metapopulation "
       "input file ...\", and line 2, where the patch list would start, is not a patch line "
       "(name, x, y)"},
      {"resolution without value", "  km\n", 0, "Resolution line 1 has no value before \"km\""},
      {"header without index", twoPatches + "Pop.\n", 0, "Block header line 7 has no patch index"},
      {"data line of spaces", twoPatches + "Pop. 1\n   \n", 0,
       "Data line 8 holds no population value"},
      {"years pass the largest long", twoPatches + "Pop. 1\n", LONG_MAX,
       "The 2 years from start year 9223372036854775807 pass the largest year "
       "9223372036854775807"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A plain string as the matcher asks for the whole message, so any change of the parser's
    // wording shows here. HasSubstr is used where a part is enough.
    EXPECT_THAT([&] { Load(c.file, c.startYear); }, ThrowsMessage<std::runtime_error>(c.message));
  }
}

TEST(TMPParserTest, FileFormNamesTheFile) {
  // The path form puts the file name and the system's reason into the message. The stream form,
  // which Load() uses, has no name to give and speaks of "the model input".
  EXPECT_THAT([] { TMPParser::LoadMP(std::string("/no/such/model.mp"), 2000); },
              ThrowsMessage<std::runtime_error>(
                  "Cannot open model file /no/such/model.mp: No such file or directory"));
  // A directory can be opened for reading on Linux and fails at the read, so "/" reaches the
  // second message and not the first. The words after the colon are the system's own.
  EXPECT_THAT([] { TMPParser::LoadMP(std::string("/"), 2000); },
              ThrowsMessage<std::runtime_error>("Cannot read model file /: Is a directory"));
}

// A file in the modelling program's own layout: the signature line, `description` as
// lines 2 to 6, 38 setting lines, then `rest` from line 45 on.
std::string Layout(const std::string& description, const std::string& rest) {
  std::string text = "Metapopulation input file (5.1) map=\xff\n" + description;
  for (int line = 7; line <= 44; ++line) text += line == 20 ? "Pop\n" : "1\n";
  return text + rest;
}

// A patch line of the layout: `head` (name, x and y), then every other field of its kind.
std::string P(const std::string& head, const std::string& end = "\n") {
  // Name, x and y plus these 24 fields make 27, the least a patch line of the layout may have.
  // TRUE lands in field 14, which says whether the patch counts in the total. `end` can be empty
  // so that a caller may supply the line end itself.
  return head + ",10,BH,1.5,100,0,0,,0,1,0,TRUE,stage matrix 1,1,1,0,1,0,sd matrix 1,0,0,0,1,1,1" +
         end;
}

// The stage block of a one-stage model (line 10 of Layout() is "1") with `patches`
// patches: one stage matrix, one sd matrix, the constraints and catastrophes, an initial
// abundance a patch and the stage's five lines. 21 + `patches` lines.
std::string StageBlock(size_t patches) {
  // With one stage each matrix is a single row. After the constraints row come the relative
  // dispersal and two catastrophes, each with one row a stage and a line of abundance: 2 * (1 + 1)
  // = 4 lines here, 2 * (2 + 1) = 6 in TwoStages().
  std::string text =
      "1 type(s) of stage matrix\nJuveniles\n1.000000\n1.000000\n0\n0.750000 \n"
      "1 type(s) of st.dev. matrix\nsd matrix 1\n0.050000 \nConstraints Matrix\n1.000000 \n"
      "1.000000 \n0.000000 \n1.000000 \n0.000000 \n1.000000 \n";
  // `patches` must equal the number of patch lines in the same file. With a line too many or too
  // few, the lines after it would be taken for something else.
  for (size_t p = 0; p < patches; ++p) text += "100.000000 \n";
  return text + "Adults\n1.000000\nFALSE\nTRUE\n1.000000\n";
}

// The stage block and the "(pop mgmnt)" block of a run without actions: thresholds of 0,
// a crossing step of 1.
std::string Management(size_t patches = 2) {
  return StageBlock(patches) + "0 (pop mgmnt)\n0\n0\n1\n";
}

// The sections that every run's results hold besides the occupancy, for `patches` patches
// and `steps` time steps (a crossing step of 1), nobody crossing.
std::string RunSections(int patches, int steps) {
  // The line counts must agree with the rest of the file: one a patch for "Local Occupancy" and
  // "LocExtDur", one a crossing step for "Time to cross". With a step of 1 that is one a time
  // step. The reader refuses a section whose count is off.
  std::string text = "Local Occupancy\n";
  for (int i = 0; i < patches; ++i) text += "1 0 1 1\n";
  text += "Time to cross\n";
  for (int i = 0; i < steps; ++i) text += "0 0\n";
  text += "LocExtDur\n";
  for (int i = 0; i < patches; ++i) text += "0 0 0 0\n";
  return text;
}

// Five lines of free text full of words that act as markers elsewhere: Pop, km, Pop. ALL, .KCH,
// .DCH. None of them may open a section in the layout. The km lines do reach the resolution: files
// with this text expect r=0, while the one with a plain description expects the default r=1.
const char kFreeDescription[] =
    "Frog title\nPopulation Model Analysis, 2 sites\nkm\nPop. ALL: 12 km, North.KCH\n.DCH\n";

TEST(TMPParserTest, ReadsTheProgramsLayoutByPositionWhateverTheNames) {
  struct Case {
    const char* name;
    std::string file;
    std::string want;
  };
  // One year for two patches: "Pop. ALL" has a single line, so each block, "Occupancy" and "Time
  // to cross" have one as well.
  const std::string blocks = Management() +
                             "Simulation results 1/2/2026 9:41:07\n3 replications\nPop. ALL\n9 1 "
                             "8 10\nPop. 1\n4 1 3 5\nPop. 2\n5 1 4 6\nOccupancy\n1 0 1 1\n" +
                             RunSections(2, 1) + "-End of file-\n";
  std::string windows = "A,1,2\nMigration\n" + Management(1) +
                        "Simulation results\n1 replications\nPop. ALL\n3\nPop. 1\n7 0\n"
                        "Occupancy\n1\n" +
                        RunSections(1, 1) + "-End of file-\n\n";
  // The short "A,1,2" is swapped for a full patch line. Its five characters are cut off and P()
  // gets an empty `end`, since the line feed that followed them is still in the text.
  windows = P("A,1,2", "") + windows.substr(5);
  // Puts a CR before each LF. The LF then sits at at + 1, so the search goes on from at + 2;
  // started any earlier it would find the same LF again without end. Layout() adds its own lines
  // with LF alone, so the finished file mixes both kinds of line end.
  for (size_t at = 0; (at = windows.find('\n', at)) != std::string::npos; at += 2) {
    windows.insert(at, "\r");
  }
  // These names would mislead a search for markers: one lacks Pop, one begins with it, one
  // contains Migration. A line must be Migration and nothing else to end the list. A file saved
  // before a run has no results, and its patches come back without years.
  const Case cases[] = {
      {"first population named without Pop",
       Layout(kFreeDescription, P("Frog A,1,2") + P("Pop 2,3,4") + "Migration\nx\n" + blocks),
       "r=0 | Frog A(1,2) 2000:4 | Pop 2(3,4) 2000:5"},
      {"names without any marker",
       Layout(kFreeDescription, P("BFF,1,2") + P("240A24,3,4") + "Migration\n" + blocks),
       "r=0 | 240A24(3,4) 2000:5 | BFF(1,2) 2000:4"},
      {"a line merely holding Migration is a patch",
       Layout(kFreeDescription, P("Migration Creek,1,2") + P("B,3,4") + "Migration\n" + blocks),
       "r=0 | B(3,4) 2000:5 | Migration Creek(1,2) 2000:4"},
      {"saved before it was run",
       Layout(kFreeDescription, P("A,1,2") + P("B,3,4") + "Migration\n-End of file-\n"),
       "r=0 | A(1,2) | B(3,4)"},
      {"windows line ends", Layout("t\r\n\r\n\r\n\r\n\r\n", windows), "r=1 | A(1,2) 2000:7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(c.file), c.want);
  }
}

TEST(TMPParserTest, RefusesLayoutFilesThatAreCutShortOrMisshapen) {
  struct Case {
    const char* name;
    std::string rest;
    std::string message;
  };
  // The end line is looked for before the patch lines are judged: "B,3" has too few fields, yet
  // that row expects this message and not one about the patch line.
  const std::string cut =
      "the model input is cut short: it does not end with the \"-End of file-\" line";
  const std::string patches = P("A,1,2") + P("B,3,4") + "Migration\n";
  const std::string blocks =
      "Simulation results\n3 replications\nPop. ALL\n9\n8\nPop. 1\n4 0\n5 0\nPop. 2\n5 0\n6 0\n";
  const Case cases[] = {
      {"cut inside the patch list", "A,1,2\nB,3", cut},
      {"cut before the results", patches + "1 0\n0 1\n", cut},
      {"cut after the blocks", patches + blocks + "Occupancy\n", cut},
      {"end line not last", patches + blocks + "-End of file-\nmore\n", cut},
      {"results without Pop. ALL",
       patches + "Simulation results 1/2/2026 9:41:07\n10 replications\n-End of file-\n",
       "Simulation results line 48 are not followed by a \"Pop. ALL\" section"},
      {"no Migration line", P("A,1,2") + P("B,3,4") + "-End of file-\n",
       "Model file the model input is not laid out as its first line says: no line 45 or later "
       "is \"Migration\", which ends the patch list"},
      {"last block one line long", patches + blocks + "7 0\nOccupancy\n-End of file-\n",
       "Data line 59 follows the last block, of patch 2, which has more lines than the 2 years "
       "of \"Pop. ALL\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT([&] { Load(Layout(kFreeDescription, c.rest)); },
                ThrowsMessage<std::runtime_error>(c.message));
  }
}

// The results part of a layout file: two patches, two years, three replications.
std::string Results(const std::string& extremes) {
  return P("A,1,2") + P("B,3,4") + "Migration\n" + Management() +
         "Simulation results 1/2/2026 9:41:07\n3 replications\n"
         " Mean  StDev Min Max\nPop. ALL\n30.5 2.25 20 40\n31 3\nPop. 1\n10.5 1.25 8 13\n"
         "11 1.5\nPop. 2\n20 1e-3 17 nan\n21 2 18 24\nOccupancy\n2.00 0.00 2 2\n"
         "1.67 0.47 1 2\nLocal Occupancy\n1.000 0.000 1 1\n0.667 0.471 0 1\n"
         "Min.  Max.  Ter.\n" +
         extremes + "Time to cross\n0 0\n0 0\nLocExtDur\n31.0 3.1 35 15\n0 0 0 0\n-End of file-\n";
}

TEST(TMPParserTest, KeepsEveryStatisticOfTheResultsWhenAsked) {
  std::istringstream input(Layout(kFreeDescription, Results("10 35 0\n20 40 5\n60 70 9\n")));
  TModelResults results;
  // Passing `results` is what asks for the statistics; without it the patches give NaN for sd, min
  // and max, as the end of this test checks.
  std::unique_ptr<TPatches> patches(TMPParser::LoadMP(input, 2000, &results));
  EXPECT_EQ(results.localExtinctionDuration.max[0], 35);  // mean sd max min
  EXPECT_EQ(results.localExtinctionDuration.min[0], 15);
  EXPECT_EQ(results.version, "5.1");
  EXPECT_EQ(results.title, "Frog title");
  EXPECT_EQ(results.simulatedAt, "1/2/2026 9:41:07");
  EXPECT_EQ(results.replications, "3");
  EXPECT_EQ(results.timeSteps, 2);
  // A population line is mean, sd, min, max, so "30.5 2.25 20 40" has mean 30.5 and max 40. "31 3"
  // stops after the sd and leaves min and max NaN.
  EXPECT_EQ(results.total.mean, (std::vector<double>{30.5, 31}));
  EXPECT_EQ(results.total.max[0], 40);
  EXPECT_TRUE(std::isnan(results.total.min[1]));  // a line of two numbers
  EXPECT_EQ(results.occupancy.mean, (std::vector<double>{2, 1.67}));
  EXPECT_EQ(results.localOccupancy.sd, (std::vector<double>{0, 0.471}));
  EXPECT_EQ(results.minimum, (std::vector<double>{10, 20, 60}));
  EXPECT_EQ(results.terminal, (std::vector<double>{0, 5, 9}));
  // EMA = (10 + 20 + 60) / 3; SDMA = sqrt((20^2 + 10^2 + 30^2) / 2).
  EXPECT_DOUBLE_EQ(results.ExpectedMinimumAbundance(), 30);
  EXPECT_DOUBLE_EQ(results.SdOfMinimumAbundance(), std::sqrt(700.0));
  // (35 + 40 + 70) / 3, from the second column of the replication lines.
  EXPECT_DOUBLE_EQ(results.MeanMaximumAbundance(), 145.0 / 3);

  const TPatch* a = patches->GetPatch("A");
  // The index is the patch's place in the file, counted from 1. It is set whether or not results
  // are asked for.
  EXPECT_EQ(a->GetIndex(), 1);
  const TYearStatistics first = a->GetStatistics(2000);
  EXPECT_EQ(first.sd, 1.25);
  EXPECT_EQ(first.min, 8);
  EXPECT_EQ(first.max, 13);
  const TYearStatistics second = a->GetStatistics(2001);
  EXPECT_EQ(second.sd, 1.5);
  EXPECT_TRUE(std::isnan(second.min) && std::isnan(second.max));
  const TPatch* b = patches->GetPatch("B");
  EXPECT_EQ(b->GetStatistics(2000).sd, 1e-3);  // not a short decimal: kept as a double
  EXPECT_TRUE(std::isnan(b->GetStatistics(2000).max));
  EXPECT_EQ(b->GetStatistics(2001).max, 24);
  // 1999 lies before the start year: a year that the patch does not have gives NaN, not an error.
  EXPECT_TRUE(std::isnan(b->GetStatistics(1999).sd));
  // Without results asked for, the patches carry no statistics.
  std::istringstream again(Layout(kFreeDescription, Results("10 35 0\n20 40 5\n60 70 9\n")));
  std::unique_ptr<TPatches> plain(TMPParser::LoadMP(again, 2000));
  EXPECT_TRUE(std::isnan(plain->GetPatch("A")->GetStatistics(2000).sd));
  EXPECT_EQ(plain->GetPatch("B")->GetIndex(), 2);
  // Nor when the caller asks for the results without them; a second reading into the
  // same results keeps that request.
  TModelResults lean;
  lean.withPatchStatistics = false;
  // The same object is filled twice. The totals must be replaced and not appended to, so the mean
  // still has two values after the second reading.
  for (int reading = 0; reading < 2; ++reading) {
    std::istringstream text(Layout(kFreeDescription, Results("10 35 0\n20 40 5\n60 70 9\n")));
    std::unique_ptr<TPatches> read(TMPParser::LoadMP(text, 2000, &lean));
    EXPECT_TRUE(std::isnan(read->GetPatch("A")->GetStatistics(2000).sd));
    EXPECT_FALSE(lean.withPatchStatistics);
    EXPECT_EQ(lean.total.mean, (std::vector<double>{30.5, 31}));
  }
}

TEST(TMPParserTest, OneReplicationAndFilesWithoutResultsGiveNaNNotErrors) {
  std::istringstream one(Layout(kFreeDescription, Results("10 35 0\n")));
  TModelResults results;
  EXPECT_THAT([&] { TMPParser::LoadMP(one, 2000, &results); },
              ThrowsMessage<std::runtime_error>(
                  "The replication lines of \"Min.  Max.  Ter.\" end before line 95: 1 of 3 "
                  "replications"));
  std::string single = Results("10 35 0\n");
  // Swaps just the digit 3 for a 1, so that the count agrees with the single line of extremes.
  single.replace(single.find("3 replications"), 1, "1");
  std::istringstream input(Layout(kFreeDescription, single));
  std::unique_ptr<TPatches> patches(TMPParser::LoadMP(input, 2000, &results));
  EXPECT_DOUBLE_EQ(results.ExpectedMinimumAbundance(), 10);
  // A sample standard deviation divides by n - 1, which is 0 for one replication, so it does not
  // exist and is NaN.
  EXPECT_TRUE(std::isnan(results.SdOfMinimumAbundance()));

  std::istringstream marker(kWorkedExample);  // one to three numbers a line, no sections
  patches.reset(TMPParser::LoadMP(marker, 2000, &results));
  // `results` still held version 5.1 and the occupancy of the reading before. A new reading must
  // clear what its own file does not give.
  EXPECT_EQ(results.version, "");
  EXPECT_EQ(results.total.mean, (std::vector<double>{800, 780}));
  EXPECT_TRUE(results.occupancy.mean.empty());
  EXPECT_TRUE(std::isnan(results.ExpectedMinimumAbundance()));
  // Position decides, not plausibility: "500 450 550" is mean 500, sd 450 and min 550, and with no
  // fourth number the max is NaN.
  const TYearStatistics north = patches->GetPatch("North")->GetStatistics(2000);
  EXPECT_EQ(north.sd, 450);
  EXPECT_EQ(north.min, 550);
  EXPECT_TRUE(std::isnan(north.max));
}

TEST(TMPParserTest, MoreBlocksThanPatchesIsAnErrorInTheLayout) {
  std::string text = Results("10 35 0\n20 40 5\n60 70 9\n");
  text.replace(text.find("Occupancy"), 0, "Pop. 3\n1 0 0 0\n2 0 0 0\n");
  std::istringstream input(Layout(kFreeDescription, text));
  EXPECT_THAT([&] { TMPParser::LoadMP(input, 2000); },
              ThrowsMessage<std::runtime_error>(
                  "Block header line 87 follows the last of the 2 patch blocks: there are more "
                  "\"Pop. N\" blocks than patches"));
}

// Damage that once read as a sound table: in the program's layout each one is an error
// naming the line, and the word where one is at fault.
TEST(TMPParserTest, DamagedLayoutFilesFailNamingTheLineAndWord) {
  struct Case {
    const char* name;
    std::string from;  // replaced, once, by `to`
    std::string to;
    std::string message;
  };
  // Lines 45 to 47: the patch list; 48 to 70: the stage block; 71 to 74: "(pop mgmnt)";
  // 75 and 76: the results' first lines; 77: "Pop. ALL"; 80 and 83: the block headers.
  const std::string sound = P("A,1,2") + P("B,3,4") + "Migration\n" + Management() +
                            "Simulation results\n3 replications\nPop. ALL\n9 1\n"
                            "8 1\nPop. 1\n4 0.5\n5 0\nPop. 2\n5 0\n6 0\nOccupancy\n2 0 2 2\n"
                            "1 0 1 1\nLocal Occupancy\n0.5 0 0 1\n1 0 1 1\nTime to cross\n0 0\n"
                            "0 0\nLocExtDur\n0 0 0 0\n0 0 0 0\n-End of file-\n";
  // The line in a message is counted after the change: without "Simulation results" the header
  // "Pop. ALL" moves from 77 to 76. The row with a NUL gives its string an explicit length of 7,
  // since a plain literal would end at the zero byte. Such bytes are spelled out in the message,
  // as \x00 and \r, which keeps it printable.
  const Case cases[] = {
      {"repeated block index", "Pop. 1\n", "Pop. 2\n",
       "Block header line 83 names patch 2 again: its block began at line 80; each patch has "
       "one block, so a patch is left without one"},
      {"letter inside a population", "4 0.5\n", "54x.8 0.5\n",
       "Line 81, in the block of patch 1, holds \"54x.8\" where a number belongs"},
      {"carriage return inside a number", "5 0\n6", "1\r23.4 0\n6",
       "Line 84, in the block of patch 2, holds \"1\\r23.4\" where a number belongs"},
      {"NUL inside a number", "4 0.5\n", std::string("4\0 0.5\n", 7),
       "Line 81, in the block of patch 1, holds \"4\\x00\" where a number belongs"},
      {"decimal comma", "4 0.5\n", "4 0,5\n",
       "Line 81, in the block of patch 1, holds \"0,5\" where a number belongs (a decimal "
       "comma? model files write numbers with a decimal point)"},
      {"junk in Pop. ALL", "9 1\n", "9 1x\n",
       "Line 78, inside \"Pop. ALL\", holds \"1x\" where a number belongs"},
      {"blank line in Pop. ALL", "9 1\n", "9 1\n\n", "Line 79 is blank, inside \"Pop. ALL\""},
      {"blank line in a block", "4 0.5\n", "4 0.5\n \n",
       "Line 82 is blank, inside the block of patch 1"},
      {"junk in Occupancy", "1 0 1 1\n", "1 0 1 1%\n",
       "Line 88, in \"Occupancy\", holds \"1%\" where a number belongs"},
      {"letter before a coordinate", "A,1,", "A,x6.521,",
       "Patch line 45 (its x) holds \"x6.521\" where a number belongs"},
      {"empty coordinate", "B,3,4", "B,,3",
       "Patch line 46 (its x) holds \"\" where a number belongs"},
      {"empty name", "A,1,2", ",1,2", "Patch line 45 has an empty name: its first field is empty"},
      {"occupancy line lost", "1 0 1 1\nLocal", "Local",
       "The lines in \"Occupancy\" end before line 88: 1 line for the 2 time steps of \"Pop. "
       "ALL\""},
      {"local occupancy line doubled", "0.5 0 0 1\n", "0.5 0 0 1\n0.5 0 0 1\n",
       "The lines in \"Local Occupancy\" end before line 93: 3 lines for the 2 patches"},
      {"results line lost", "Simulation results\n", "",
       "\"Pop. ALL\" line 76 comes without a \"Simulation results\" line before it"},
      {"replication count lost", "3 replications\n", "",
       "The simulation results at line 75 give no replication count (\"10 replications\") before "
       "\"Pop. ALL\""},
      {"replication count with junk", "3 replications", "3x replications",
       "The replication count line 76 holds \"3x\" where a number belongs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string rest = sound;
    // Without this, a `from` that is not in the text would make replace() throw out_of_range at
    // npos. Just the first match is changed, so `from` has to be long enough to hit the intended
    // line.
    ASSERT_NE(rest.find(c.from), std::string::npos);
    rest.replace(rest.find(c.from), c.from.size(), c.to);
    EXPECT_THAT([&] { Load(Layout(kFreeDescription, rest)); },
                ThrowsMessage<std::runtime_error>(c.message));
  }
  EXPECT_EQ(Load(Layout(kFreeDescription, sound)),
            "r=0 | A(1,2) 2000:4 2001:5 | B(3,4) 2000:5 2001:6");
  // Outside the layout the same damage keeps the lenient reading of numbers.
  EXPECT_EQ(Load("A,1,2,x.KCH\nMigration\nPop. ALL\n9\nPop. 1\n54x.8 0,5\n"),
            "r=1 | A(1,2) 2000:54");

  // Line ends of a carriage return alone make one line; that is said, whatever the layout.
  std::string crOnly = Layout(kFreeDescription, sound);
  // With no LF left the whole file is a single line and no section could be found in it, so the
  // message speaks of the line ends instead.
  for (char& c : crOnly) c = c == '\n' ? '\r' : c;
  EXPECT_THAT([&] { Load(crOnly); },
              ThrowsMessage<std::runtime_error>(HasSubstr(
                  "has line ends of a carriage return (CR) alone; model files have lines that end "
                  "in a line feed (LF) or CR LF")));
}

// Lines 48 to 70: the stage block; 71 to 75: "(pop mgmnt)", one action, the thresholds
// and the step; 101 to 103: "Time to cross"; 104 to 106: "Final stage abundances"; 107 to
// 109: "LocExtDur"; 110 to 114: "Harvest" (the run's total, "2 t" and two yearly lines);
// 115 to 118: "RiskOfLowHarvest"; 119 to 126: "Average stage abundances" (two patches of
// three steps, one stage). Patch A is included in the total, B is not.
const std::string kRiskSections =
    "A,1,2,7,CE,1,10,0,0,,0,1,0,TRUE,sm,1,1,0,1,0,sd,0,0,0,1,1,1\n"
    "B,3,4,5,CE,1,10,0,0,,0,1,0,FALSE,sm,1,1,0,1,0,sd,0,0,0,1,1,1\nMigration\n" +
    StageBlock(2) +
    "1 (pop mgmnt)\nHarvest,A,1,2,0.1\n10.5\n0\n2\nSimulation results\n3 replications\n"
    "Pop. ALL\n9 1\n8 1\n7 1\nPop. 1\n4 0.5\n5 0\n0 0\nPop. 2\n5 0\n6 0\n0 0\nOccupancy\n"
    "2 0 2 2\n1 0 1 1\n0 0 0 0\nLocal Occupancy\n0.5 0 0 1\n1 0 1 1\nMin.  Max.  Ter.\n1 9 0\n"
    "5 10 2\n8 12 9\nTime to cross\n1 0\n1 0\nFinal stage abundances\n0 0 0 0\n0.0 0 0 0 \n"
    "LocExtDur\n1.5 0.5   2   1\n0 0 0 0\nHarvest\n7 1.5 4 9 \n2 t\n1 3 1 2 4\n3 4 0.5 3 5\n"
    "RiskOfLowHarvest\n0\n0\n1\nAverage stage abundances\n2 3\n4 \n5 \n0 \n5.0 \n6 \n0 \n"
    "-End of file-\n";

TEST(TMPParserTest, ReadsTheRiskSectionsAndRefusesThemDamaged) {
  std::istringstream input(Layout(kFreeDescription, kRiskSections));
  TModelResults results;
  std::unique_ptr<TPatches> patches(TMPParser::LoadMP(input, 2000, &results));
  EXPECT_EQ(results.quasiExtinctionThreshold, 10.5);
  EXPECT_EQ(results.explosionThreshold, 0);
  // Three time steps at a crossing step of 2 make two lines in "Time to cross", the second for the
  // step that is cut short. The first number of a line counts quasi-extinctions, the second
  // explosions.
  EXPECT_EQ(results.crossingStep, 2);
  EXPECT_EQ(results.extinctionCrossings, (std::vector<double>{1, 1}));
  EXPECT_EQ(results.explosionCrossings, (std::vector<double>{0, 0}));
  EXPECT_EQ(results.localExtinctionDuration.mean, (std::vector<double>{1.5, 0}));
  // A "LocExtDur" line is mean, sd, maximum, minimum.
  EXPECT_EQ(results.localExtinctionDuration.max, (std::vector<double>{2, 0}));
  EXPECT_EQ(results.localExtinctionDuration.min, (std::vector<double>{1, 0}));
  // The last sections, in the shapes of real run files.
  EXPECT_EQ(results.finalStages.mean, (std::vector<double>{0, 0}));
  // The harvest total is mean, sd, min, max, so 9 is the maximum, unlike in "LocExtDur", where the
  // maximum comes third.
  EXPECT_EQ(results.harvest.mean, (std::vector<double>{7}));
  EXPECT_EQ(results.harvest.max, (std::vector<double>{9}));
  // A yearly line puts its time step first: "3 4 0.5 3 5" is step 3 with mean 4, sd 0.5, min 3 and
  // max 5. Step 2 has no line here, so the steps have to be kept beside the numbers.
  EXPECT_EQ(results.harvestSteps, (std::vector<double>{1, 3}));
  EXPECT_EQ(results.harvestByStep.mean, (std::vector<double>{3, 4}));
  EXPECT_EQ(results.harvestByStep.sd, (std::vector<double>{1, 0.5}));
  EXPECT_EQ(results.harvestByStep.max, (std::vector<double>{4, 5}));
  EXPECT_EQ(results.lowHarvest, (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(results.stageAverages.patches, 2);
  EXPECT_EQ(results.stageAverages.steps, 3);
  // Stored patch by patch, then step by step: with one stage, patch 2 starts at index 1 * 3 = 3,
  // where the "5.0" is. The blocks follow the count line "2 3" without headers of their own.
  EXPECT_EQ(results.stageAverages.mean, (std::vector<double>{4, 5, 0, 5, 6, 0}));
  // Patch A starts with 7 and counts in the total; the 5 of B is left out by its FALSE. The 100 a
  // patch in the stage block is not what is summed.
  EXPECT_EQ(results.initialAbundance, 7);
  // The inputs as written: the 38 setting lines and the patch lines.
  ASSERT_EQ(results.settingLines.size(), 38u);
  EXPECT_EQ(results.settingLines[13], "Pop");  // line 20
  ASSERT_EQ(results.patchLines.size(), 2u);
  // Kept as written, with the empty field between two commas still in place.
  EXPECT_EQ(results.patchLines[1], "B,3,4,5,CE,1,10,0,0,,0,1,0,FALSE,sm,1,1,0,1,0,sd,0,0,0,1,1,1");

  struct Case {
    const char* name;
    std::string from;  // replaced, once, by `to`
    std::string to;
    std::string message;
  };
  const Case cases[] = {
      {"decimal comma in a threshold", "10.5\n", "10,5\n",
       "The quasi-extinction threshold at line 73 (after \"(pop mgmnt)\") holds \"10,5\" where a "
       "number belongs (a decimal comma? model files write numbers with a decimal point)"},
      {"a step of 0", "\n2\nSimulation", "\n0\nSimulation",
       "The crossing step at line 75 (after \"(pop mgmnt)\") must be a whole number of 1 or "
       "more, not \"0\""},
      {"more actions than lines", "1 (pop mgmnt)", "4 (pop mgmnt)",
       "The management block of line 71 ends before line 76: its actions and its three lines "
       "of thresholds and step run into the results (its count of actions is 4)"},
      {"a second block", "\n2\nSimulation", "\n2\n0 (pop mgmnt)\nSimulation",
       "Line 76 of the model input ends with \"(pop mgmnt)\" again: the management block "
       "began at line 71"},
      {"crossing line lost", "Time to cross\n1 0\n1 0\n", "Time to cross\n1 0\n",
       "The lines in \"Time to cross\" end before line 103: 1 line for the 2 steps of 2 over "
       "the 3 time steps of \"Pop. ALL\""},
      {"more crossings than replications", "Time to cross\n1 0\n", "Time to cross\n3 0\n",
       "The quasi-extinction counts of \"Time to cross\" before line 104 add up to 4, more than "
       "the 3 replications"},
      {"junk in a crossing line", "Time to cross\n1 0\n", "Time to cross\n1 0x\n",
       "Line 102, in \"Time to cross\", holds \"0x\" where a number belongs"},
      {"local extinction line lost", "0 0 0 0\nHarvest", "Harvest",
       "The lines in \"LocExtDur\" end before line 109: 1 line for the 2 patches"},
      // Damage that once read as another table.
      {"a negative count", "Time to cross\n1 0\n", "Time to cross\n-1 0\n",
       "Line 102, in \"Time to cross\", holds \"-1\" as its number 1, where a whole number of "
       "replications, 0 or more, belongs"},
      {"a fractional count", "Time to cross\n1 0\n", "Time to cross\n0.5 0\n",
       "Line 102, in \"Time to cross\", holds \"0.5\" as its number 1, where a whole number of "
       "replications, 0 or more, belongs"},
      {"a count of nan", "Time to cross\n1 0\n", "Time to cross\n1 nan\n",
       "Line 102, in \"Time to cross\", holds \"nan\" as its number 2, where a whole number of "
       "replications, 0 or more, belongs"},
      {"a crossing line of one number", "Time to cross\n1 0\n", "Time to cross\n1\n",
       "Line 102, in \"Time to cross\", has 1 number where 2 belong"},
      {"a duration line cut", "1.5 0.5   2   1\n", "1.5\n",
       "Line 108, in \"LocExtDur\", has 1 number where 4 belong"},
      {"a negative duration", "1.5 0.5   2   1\n", "1.5 0.5 2 -7\n",
       "Line 108, in \"LocExtDur\", holds \"-7\" as its number 4, where a finite number of 0 or "
       "more, belongs"},
      {"a local occupancy of nan", "0.5 0 0 1\n", "0.5 nan 0 1\n",
       "Line 95, in \"Local Occupancy\", holds \"nan\" as its number 2, where a finite number of "
       "0 or more, belongs"},
      {"the LocExtDur header lost", "LocExtDur\n", "",
       "The lines in \"Final stage abundances\" end before line 109: 4 lines for the 2 lines of "
       "the 2 patches' 1 stages"},
      {"the Time to cross section lost", "Time to cross\n1 0\n1 0\n", "",
       "The simulation results at line 76 have no \"Time to cross\" section, which every run "
       "file has"},
      {"the management block lost", "1 (pop mgmnt)\nHarvest,A,1,2,0.1\n10.5\n0\n2\n", "",
       "Line 71 of the model input (\"Simulation results\") follows the last stage's five "
       "lines, where the \"(pop mgmnt)\" line belongs"},
      {"a threshold of -5", "10.5\n", "-5\n",
       "The quasi-extinction threshold at line 73 (after \"(pop mgmnt)\") must be a finite "
       "decimal number of 0 or more, not \"-5\""},
      {"a threshold of inf", "10.5\n", "inf\n",
       "The quasi-extinction threshold at line 73 (after \"(pop mgmnt)\") must be a finite "
       "decimal number of 0 or more, not \"inf\""},
      {"a hexadecimal threshold", "10.5\n0\n", "10.5\n0x10\n",
       "The explosion threshold at line 74 (after \"(pop mgmnt)\") must be a finite decimal "
       "number of 0 or more, not \"0x10\""},
      {"a threshold that overflows", "10.5\n", "1e400\n",
       "The quasi-extinction threshold at line 73 (after \"(pop mgmnt)\") must be a finite "
       "decimal number of 0 or more, not \"1e400\""},
      {"the harvest line lost", "Harvest\n7 1.5 4 9 \n", "Harvest\n",
       "Line 111, in \"Harvest\", holds \"t\" as its number 2, where a finite number of 0 or "
       "more, belongs"},
      {"a harvest total cut short", "7 1.5 4 9 \n", "7 1.5\n",
       "Line 111, in \"Harvest\", has 2 numbers where 4 belong"},
      {"a harvest total with a fifth number", "7 1.5 4 9 \n", "7 1.5 4 9 3\n",
       "Line 111, in \"Harvest\", has 5 numbers where 4 belong"},
      {"the count line of the harvest lost", "7 1.5 4 9 \n2 t\n", "7 1.5 4 9 \n",
       "Line 112, in \"Harvest\", holds \"1 3 1 2 4\" where the count of its yearly lines "
       "and the letter t belong (\"0 t\")"},
      {"a yearly harvest line lost", "3 4 0.5 3 5\n", "",
       "The lines in \"Harvest\" end before line 114: 3 lines for the 4 lines of the run's "
       "total, the count line and its 2 yearly lines"},
      {"a yearly harvest line doubled", "3 4 0.5 3 5\n", "3 4 0.5 3 5\n3 4 0.5 3 5\n",
       "Line 115, in \"Harvest\", follows the 2 yearly lines that its count (2 t) announces"},
      {"a yearly harvest line without its step", "3 4 0.5 3 5\n", "4 0.5 3 5\n",
       "Line 114, in \"Harvest\", has 4 numbers where 5 belong"},
      {"a final stage line lost", "0 0 0 0\n0.0 0 0 0 \n", "0 0 0 0\n",
       "The lines in \"Final stage abundances\" end before line 106: 1 line for the 2 lines of "
       "the 2 patches' 1 stages"},
      {"a low-harvest line lost", "RiskOfLowHarvest\n0\n", "RiskOfLowHarvest\n",
       "The lines in \"RiskOfLowHarvest\" end before line 118: 2 lines for the 3 "
       "replications"},
      {"a stage average line with a number too many", "5.0 \n", "5.0 1\n",
       "Line 124, in \"Average stage abundances\", has 2 numbers where 1 belong"},
      {"a stage average line lost", "5.0 \n", "",
       "The lines in \"Average stage abundances\" end before line 126: 6 lines for the 7 lines "
       "of its count line and 2 blocks of 3 time steps"},
      {"more patches averaged than listed", "2 3\n", "3 3\n",
       "Line 120, in \"Average stage abundances\", counts \"3 3\" patches and time steps, more "
       "than the 2 patches and 3 time steps of the results"},
      {"a patch field lost", "A,1,2,7,CE,", "A,1,2,CE,",
       "Patch line 45 has 26 fields where a patch line has at least 27 (a field lost?)"},
      {"True for TRUE", "0,TRUE,", "0,True,",
       "Patch line 45 holds \"True\" in field 14 (include_in_total), where TRUE or FALSE "
       "belongs (a field lost or added?)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string rest = kRiskSections;
    ASSERT_NE(rest.find(c.from), std::string::npos);
    rest.replace(rest.find(c.from), c.from.size(), c.to);
    // Load() asks for no results, so these sections are checked even when nobody takes their
    // numbers.
    EXPECT_THAT([&] { Load(Layout(kFreeDescription, rest)); },
                ThrowsMessage<std::runtime_error>(c.message));
  }
}

// A two-stage model of two patches, saved before it was run. Line 10 gives the stages;
// 47 to 53: the dispersal and correlation lines; 54: the count of stage matrices; 55 to 60
// and 61 to 66: the two stage matrices (name, survival and fecundity multipliers, the
// fourth line, two rows); 67 to 70: the sd matrix; 71: "Constraints Matrix"; 72 and 73:
// the constraints; 74: the relative dispersal; 75 to 77 and 78 to 80: the catastrophes;
// 81 and 82: the patches' initial abundance; 83 to 92: the stages' five lines; 93:
// "(pop mgmnt)".
std::string TwoStages() {
  std::string text = Layout(kFreeDescription,
                            P("A,1,2") + P("B,3,4") +
                                "Migration\nFALSE\n0,0.1\n0.1,0\nCorrelation\nFALSE\n1.0,0.5,1\n"
                                "2 type(s) of stage matrix\nJuvenile rates\n1.000000\n0.900000\n0\n"
                                "0.000000 1.500000 \n0.400000 0.800000 \n"
                                "Drought rates\n0.800000\n1.000000\n0\n"
                                "0.000000 0.900000 \n0.300000 0.700000 \n"
                                "1 type(s) of st.dev. matrix\nsd matrix 1\n"
                                "0.000000 0.100000 \n0.050000 0.050000 \n"
                                "Constraints Matrix\n0.000000 1.000000 \n1.000000 0.000000 \n"
                                "1.000000 0.500000 \n"
                                "1.000000 1.000000 \n1.000000 1.000000 \n0.800000 0.900000 \n"
                                "1.000000 1.000000 \n1.000000 1.000000 \n0.600000 0.700000 \n"
                                "10.000000 20.000000 \n30.000000 40.000000 \n"
                                "juveniles\n0.500000\nTRUE\nFALSE\n0.000000\n"
                                "adults\n1.000000\nFALSE\nTRUE\n1.000000\n"
                                "0 (pop mgmnt)\n0\n0\n1\n-End of file-\n");
  size_t line10 = 0;
  for (int k = 0; k < 9; ++k) line10 = text.find('\n', line10) + 1;
  return text.replace(line10, text.find('\n', line10) - line10, "2 FALSE");
}

TEST(TMPParserTest, ReadsTheStageBlockAndRefusesItsCountErrors) {
  std::istringstream input(TwoStages());
  TModelResults results;
  std::unique_ptr<TPatches> patches(TMPParser::LoadMP(input, 2000, &results));
  const TDemography& d = results.demography;
  ASSERT_EQ(d.stages, 2u);
  ASSERT_EQ(d.stageMatrices.size(), 2u);
  EXPECT_EQ(d.stageMatrices[1].name, "Drought rates");
  EXPECT_EQ(d.stageMatrices[1].survivalMultiplier, 0.8);
  EXPECT_EQ(d.stageMatrices[0].fecundityMultiplier, 0.9);
  // The fourth line of a stage matrix is kept as text, not turned into a number.
  EXPECT_EQ(d.stageMatrices[0].extra, "0");
  // Stored row by row: row r, column c is at r * 2 + c, so the 0.4 that starts the second row is
  // at index 2.
  EXPECT_EQ(d.stageMatrices[0].values, (std::vector<double>{0, 1.5, 0.4, 0.8}));
  ASSERT_EQ(d.sdMatrices.size(), 1u);
  EXPECT_EQ(d.sdMatrices[0].values, (std::vector<double>{0, 0.1, 0.05, 0.05}));
  EXPECT_EQ(d.constraints, (std::vector<double>{0, 1, 1, 0}));
  EXPECT_EQ(d.relativeDispersal, (std::vector<double>{1, 0.5}));
  EXPECT_EQ(d.catastrophe1Abundance, (std::vector<double>{0.8, 0.9}));
  EXPECT_EQ(d.catastrophe2Abundance, (std::vector<double>{0.6, 0.7}));
  // Ordered by patch, then by stage: patch 2 begins at index 2 with its 30.
  EXPECT_EQ(d.initialAbundance, (std::vector<double>{10, 20, 30, 40}));
  ASSERT_EQ(d.stageList.size(), 2u);
  EXPECT_EQ(d.stageList[0].name, "juveniles");
  // Of a stage's five lines, the third is `exclude`, the fourth the basis for density dependence
  // and the fifth the proportion breeding. The two stages have the flags the other way round, so a
  // swap of the two would show.
  EXPECT_TRUE(d.stageList[0].exclude && !d.stageList[0].basisForDensityDependence);
  EXPECT_TRUE(!d.stageList[1].exclude && d.stageList[1].basisForDensityDependence);
  EXPECT_EQ(d.stageList[1].breeding, 1);
  // Outside the layout there is no stage block.
  std::istringstream plain(kWorkedExample);
  // `results` is used again, so the stage block of the file before must be cleared, or Present()
  // would still be true.
  patches.reset(TMPParser::LoadMP(plain, 2000, &results));
  EXPECT_FALSE(results.demography.Present());

  struct Case {
    const char* name;
    std::string from;  // replaced, once, by `to`
    std::string to;
    std::string message;
  };
  const std::string at = "Line ";
  const Case cases[] = {
      {"a row of three", "0.400000 0.800000 \n", "0.400000 0.800000 0.1\n",
       "Line 60 of the model input holds 3 numbers where row 2 of stage matrix 1 has 2, one a "
       "stage"},
      {"a patch's stages short", "30.000000 40.000000 \n", "30.000000\n",
       "Line 82 of the model input holds 1 number where the initial abundance by stage of patch "
       "2 has 2, one a stage"},
      {"the marker lost", "2 type(s) of stage matrix\n", "2 types of stage matrix\n",
       "the model input has no line \"N type(s) of stage matrix\" between its patch list and "
       "the \"(pop mgmnt)\" line at line 93"},
      {"a stage matrix too few", "2 type(s) of stage matrix\n", "1 type(s) of stage matrix\n",
       "Line 61 of the model input holds \"Drought rates\" where the line \"N type(s) of "
       "st.dev. matrix\" belongs, after 1 stage matrices of 2 rows"},
      {"a stage matrix too many", "2 type(s) of stage matrix\n", "3 type(s) of stage matrix\n",
       "Line 68 of the model input (the survival multiplier of stage matrix 3) holds \"sd "
       "matrix 1\" where a number belongs"},
      {"the constraints marker lost", "Constraints Matrix\n", "",
       "Line 71 of the model input holds \"0.000000 1.000000 \" where the line \"Constraints "
       "Matrix\" belongs, after 1 sd matrices of 2 rows"},
      {"a stage's line lost", "TRUE\n1.000000\n0 (pop", "TRUE\n0 (pop",
       "The stage block of the model input ends early: the \"(pop mgmnt)\" line at line 92 "
       "stands where the proportion breeding of stage 2 belongs"},
      {"a line too many", "1.000000\n0 (pop", "1.000000\nextra\n0 (pop",
       "Line 93 of the model input (\"extra\") follows the last stage's five lines, where the "
       "\"(pop mgmnt)\" line belongs"},
      {"not TRUE or FALSE", "TRUE\nFALSE\n0.000000", "yes\nFALSE\n0.000000",
       "Line 85 of the model input (\"exclude\" of stage 1) holds \"yes\" where TRUE or FALSE "
       "belongs"},
      {"a decimal comma", "0.000000 1.500000 ", "0.000000 1,5 ",
       "Line 59 of the model input (row 1 of stage matrix 1) holds \"1,5\" where a number "
       "belongs (a decimal comma? model files write numbers with a decimal point)"},
      {"more actions than lines", "0 (pop mgmnt)", "7 (pop mgmnt)", 
       "The management block of line 93 ends before line 97: its actions and its three lines "
       "of thresholds and step run into the end of the file (its count of actions is 7)"},
      {"no stage count on line 10", "2 FALSE", "x FALSE",
       "Line 10 of the model input (\"x FALSE\") does not start with the number of stages (1 "
       "to 200), which the stage block at line 54 needs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = TwoStages();
    ASSERT_NE(text.find(c.from), std::string::npos);
    text.replace(text.find(c.from), c.from.size(), c.to);
    EXPECT_THAT([&] { Load(text); }, ThrowsMessage<std::runtime_error>(c.message));
  }
}

TEST(TMPParserTest, ReadsTheLayoutFixtures) {
  struct Case {
    const char* file;
    std::string want;
  };
  // Names keep the bytes of the file: \xfc and \xc9 are single bytes, not UTF-8, and the reader
  // does not convert them. \xc9tang comes after North because the bytes of a string compare as
  // unsigned. That file was saved before a run, so its patches have no years.
  const Case cases[] = {
      {"frog-a-crlf.mp",
       "r=40 | Frog A(71.389,163.269) 2000:125.3 2001:131.5 2002:136.5 | "
       "Pop 2(274.783,142.216) 2000:243.7 2001:343.1 2002:234.6"},
      {"bff.mp", "r=40 | BFF(70.814,30.95) 2000:292.6 2001:295.9"},
      {"saved-before-run.mp",
       "r=40 | M\xfcritz(8.702,139.687) | North Marsh(194.692,270.27) | "
       "\xc9tang Noir(186.871,222.536)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // TERNWICK_SOURCE_DIR must be defined as a string by the build; with it the files are found
    // from any working directory. This goes through the path form of LoadMP, as a user's file
    // would.
    const std::string path = std::string(TERNWICK_SOURCE_DIR) + "/tests/reader/layout/" + c.file;
    std::unique_ptr<TPatches> patches(TMPParser::LoadMP(path, 2000));
    EXPECT_EQ(Describe(*patches), c.want);
  }
}

TEST(TMPParserTest, StreamsWithExceptionsEnabledAndFailedStreams) {
  std::istringstream input(kWorkedExample);
  // With these bits set the stream throws when it meets the end of the input, which any reading to
  // the end does. The parser has to return the model all the same.
  input.exceptions(std::ios::failbit | std::ios::badbit | std::ios::eofbit);
  std::unique_ptr<TPatches> patches(TMPParser::LoadMP(input, 2000));
  EXPECT_EQ(Describe(*patches), kWorkedResult);

  // The stream has failed before the call. Taken as empty input it would pass for a model without
  // patches, as the row "empty input" shows, so it must be an error.
  std::ifstream unopened("/no/such/model.mp");
  EXPECT_THAT([&] { delete TMPParser::LoadMP(unopened, 2000); },
              ThrowsMessage<std::runtime_error>(
                  "Cannot read the model input: the stream has already failed"));
}

TEST(TMPParserTest, ReadsALineLongerThanTheReadBuffer) {
  // A name of 3 * 2^20 = 3145728 characters, so that the line does not fit into one filling of the
  // buffer and has to be put together from more than one.
  const std::string name(3 << 20, 'n');
  EXPECT_EQ(Load(name + ",1,2,x.KCH\nMigration\n"), "r=1 | " + name + "(1,2)");
}

}  // namespace

namespace {

// A model large enough for the reader's helper threads: decimals, exponents, lines
// without statistics, blocks out of order, and, with `duplicate`, a patch given a
// second block in place of another's.
std::string LargeModel(int patches, int years, bool duplicate) {
  std::ostringstream text;
  // This is no signature line, so the marker reading applies; it allows a block index to be
  // repeated, which the layout refuses.
  text << "Large model\n";
  for (int p = 1; p <= patches; ++p)
    text << "P" << p << "," << p * 3 << "," << p % 17 << ",p.KCH\n";
  text << "Migration\nPop. ALL\n";
  // It is the count of these lines that matters, as it sets the years of each block; their numbers
  // are not compared.
  for (int t = 0; t < years; ++t) text << "1 0 0 1\n";
  for (int b = patches; b >= 1; --b) {
    // Blocks run downwards, so patch 5 has had its block when the header of block 2 names it
    // again. The later block wins and patch 2 is left without years, which the helper threads and
    // the columns must settle alike.
    const int p = duplicate && b == 2 ? 5 : b;
    text << "Pop. " << p << "\n";
    for (int t = 0; t < years; ++t) {
      // The block number is part of the value, so the two blocks of patch 5, with b = 5 and b = 2,
      // differ by 3 before the remainder is taken, and a wrong winner would show.
      const int v = (p * 131 + t * 17 + b) % 1000;
      if (t % 97 == 0) {
        text << v + 10 << "\n";  // at least two characters: a shorter line is blank
      } else if (t % 89 == 0) {
        // First reached at t = 89, as t = 0 is taken by the branch above. It writes an exponent, a
        // very large value and a minus zero, which Same() tells from 0.
        text << v << "e-1 " << v % 7 << ".25 1e300 -0\n";
      } else {
        // For p = b = 1 and t = 1, v is 131 + 17 + 1 = 149 and the line is "149.1 6.1 74 298": 149
        // % 13 = 6 and 149 / 2 = 74 in whole numbers.
        text << v << "." << t % 10 << " " << v % 13 << "." << t % 7 << " " << v / 2 << " " << v * 2
             << "\n";
      }
    }
  }
  return text.str();
}

// Two NaN are equal whatever their bits; other values must match bit for bit. That is stricter
// than ==, which would let -0 pass as 0.
bool Same(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// Reads `path` with `threads` threads: the model, or the failure's message.
std::pair<std::unique_ptr<TPatches>, std::string> ReadWith(const std::string& path,
                                                           size_t threads) {
  TModelResults results;
  try {
    // The years start at 7, which the comparing functions below rely on. `results` is passed so
    // that the statistics are read; it is dropped afterwards, as just the patches are compared.
    return {std::unique_ptr<TPatches>(TMPParser::LoadMP(path, 7, &results, nullptr, threads)), ""};
  } catch (const std::exception& failure) {
    // A failure is a result here and not an error of the test: the null model and the message go
    // back to the caller, who compares the messages.
    return {nullptr, failure.what()};
  }
}

void ExpectSameModels(const TPatches& a, const TPatches& b) {
  const auto listA = a.GetPatchList();
  const auto listB = b.GetPatchList();
  // The sizes come first because listB is indexed by the length of listA. A failed ASSERT leaves
  // just this function, and the caller goes on.
  ASSERT_EQ(listA.size(), listB.size());
  for (size_t i = 0; i < listA.size(); ++i) {
    ASSERT_EQ(listA[i]->GetName(), listB[i]->GetName());
    ASSERT_EQ(listA[i]->GetNumYears(), listB[i]->GetNumYears()) << listA[i]->GetName();
    // The count of listA serves both, as it was just found equal to that of listB.
    for (long year = 7; year < 7 + listA[i]->GetNumYears(); ++year) {
      const TYearStatistics sa = listA[i]->GetStatistics(year);
      const TYearStatistics sb = listB[i]->GetStatistics(year);
      ASSERT_TRUE(Same(listA[i]->GetYear(year), listB[i]->GetYear(year)) && Same(sa.sd, sb.sd) &&
                  Same(sa.min, sb.min) && Same(sa.max, sb.max))
          << listA[i]->GetName() << " year " << year;
    }
  }
}

// Takes each block into a vector of its patch: population, sd, min and max, one after
// the other; -1 marks a number never written.
class VectorColumns : public TMPParser::TBlockColumns {
 public:
  // Has to run before RowsOf(), which takes its offsets from years_. It replaces the names,
  // numbers and flags, so nothing of an earlier reading is left over. LargeModel() writes no
  // negative population, so a -1 that remains is a number nobody wrote.
  void Start(const std::vector<const TPatch*>& byIndex, long years) override {
    years_ = static_cast<size_t>(years);
    names.clear();
    for (const TPatch* patch : byIndex) names.push_back(patch->GetName());
    numbers.assign(byIndex.size(), std::vector<double>(4 * years_, -1.0));
    given.assign(byIndex.size(), false);
  }
  // Hands out four rows inside the slot's one vector: with years_ = 5 they begin at 0, 5, 10 and
  // 15. The pointers hold until the next Start(), which reassigns the vectors. A slot asked for
  // again gets the same rows, so the numbers of a later block overwrite those of an earlier one.
  Rows RowsOf(size_t slot) override {
    given[slot] = true;
    double* const at = numbers[slot].data();
    return {at, at + years_, at + 2 * years_, at + 3 * years_};
  }

  // The length of one row; whoever reads `numbers` needs it to find sd, min and max.
  size_t years_ = 0;
  std::vector<std::string> names;
  std::vector<std::vector<double>> numbers;
  // Set once rows are asked for; a patch that has no block stays false.
  std::vector<bool> given;
};

// Reads `path` into columns with `threads` threads: the failure's message, if any.
std::string ReadIntoColumns(const std::string& path, size_t threads, VectorColumns& columns) {
  TModelResults results;
  try {
    // `results` is passed so that the statistics are read as well, with the same start year as in
    // ReadWith(), so that the numbers can be compared.
    std::unique_ptr<TPatches> patches(
        TMPParser::LoadMP(path, 7, &results, nullptr, threads, &columns));
    for (const TPatch* patch : patches->GetPatchList()) {
      // With columns given, the numbers go there and not into the patches; a patch that has years
      // all the same is reported as a failure.
      if (patch->GetNumYears() != 0) return "the patches kept years";
    }
    return "";
  } catch (const std::exception& failure) {
    return failure.what();
  }
}

// The columns hold the numbers of `model`, block for block.
void ExpectSameNumbers(const VectorColumns& columns, const TPatches& model) {
  for (size_t slot = 0; slot < columns.names.size(); ++slot) {
    // Slots go by patch index while the patch list is sorted by name, so the partner is looked up
    // by name and not by position.
    const TPatch* patch = model.GetPatch(columns.names[slot]);
    ASSERT_NE(patch, nullptr);
    // A slot without a block must match a patch without years. This is patch 2 of the model with a
    // repeated block.
    if (!columns.given[slot]) {
      EXPECT_EQ(patch->GetNumYears(), 0) << columns.names[slot];
      continue;
    }
    ASSERT_EQ(static_cast<size_t>(patch->GetNumYears()), columns.years_) << columns.names[slot];
    const std::vector<double>& n = columns.numbers[slot];
    for (size_t k = 0; k < columns.years_; ++k) {
      // Entry k of a row is year 7 + k, from the start year given to LoadMP.
      const long year = 7 + static_cast<long>(k);
      const TYearStatistics s = patch->GetStatistics(year);
      ASSERT_TRUE(Same(n[k], patch->GetYear(year)) && Same(n[columns.years_ + k], s.sd) &&
                  Same(n[2 * columns.years_ + k], s.min) && Same(n[3 * columns.years_ + k], s.max))
          << columns.names[slot] << " year " << year;
    }
  }
}

// Helper threads give the same model as one thread, and the same failure at every cut;
// so does reading the blocks into columns, whose numbers are the patches'.
TEST(TMPParserTest, HelperThreadsReadTheSameModelAndFailTheSameWay) {
  const std::string path = testmodels::TempPath("_large.mp");
  for (const bool duplicate : {false, true}) {
    const std::string text = LargeModel(150, 800, duplicate);
    std::ofstream(path, std::ios::binary) << text;
    const auto one = ReadWith(path, 1);
    const auto three = ReadWith(path, 3);
    // Both readings must succeed, with the repeated block too; two equal failures would otherwise
    // look like agreement.
    ASSERT_TRUE(one.first && three.first) << one.second << three.second;
    ExpectSameModels(*one.first, *three.first);
    for (const size_t threads : {1u, 3u}) {
      VectorColumns columns;
      ASSERT_EQ(ReadIntoColumns(path, threads, columns), "");
      ExpectSameNumbers(columns, *one.first);
    }
    // A block that ends early, a header inside a block, a line that is no number.
    const size_t middle = text.find("Pop. 75\n") + 40;
    for (const std::string& damage :
         {std::string(""), std::string("Pop. 3\n"), std::string("x\n")}) {
      std::ofstream(path, std::ios::binary)
          << text.substr(0, middle) << damage << text.substr(text.find('\n', middle) + 1);
      // The message of a single thread is the reference. Helper threads may come upon faults in
      // another order, but the one reported must be the same, with columns or without.
      const std::string failure = ReadWith(path, 1).second;
      EXPECT_EQ(failure, ReadWith(path, 3).second);
      VectorColumns columns;
      EXPECT_EQ(failure, ReadIntoColumns(path, 3, columns));
    }
    // Cuts at a third of the text and then a seventh further each time, which makes five: near 33,
    // 48, 62, 76 and 90 percent. They go by bytes, so they can fall inside a line or a number.
    for (size_t cut = text.size() / 3; cut < text.size(); cut += text.size() / 7) {
      std::ofstream(path, std::ios::binary) << text.substr(0, cut);
      const auto cutOne = ReadWith(path, 1);
      const auto cutThree = ReadWith(path, 3);
      EXPECT_EQ(cutOne.second, cutThree.second);
      if (cutOne.first && cutThree.first) ExpectSameModels(*cutOne.first, *cutThree.first);
      VectorColumns columns;
      EXPECT_EQ(cutOne.second, ReadIntoColumns(path, 3, columns));
    }
  }
  // Without results, the columns get no statistics; and columns there must be.
  std::ofstream(path, std::ios::binary) << LargeModel(3, 5, false);
  VectorColumns columns;
  const std::unique_ptr<TPatches> patches(
      TMPParser::LoadMP(path, 7, nullptr, nullptr, 1, &columns));
  ASSERT_EQ(columns.years_, 5u);
  for (const std::vector<double>& n : columns.numbers) {
    // -1 marks a number never written, so 0 or more shows that the population arrived.
    EXPECT_GE(n[0], 0.0);
    // Entries 5 to 19 are the rows for sd, min and max of five years. They must be set to NaN and
    // not left at -1: the rows are written even when no statistics are asked for.
    for (size_t k = 5; k < 20; ++k) EXPECT_TRUE(std::isnan(n[k])) << k;
  }
  // A null columns pointer given outright is refused, whereas a call without the argument, as in
  // ReadWith(), fills the patches.
  EXPECT_THROW(TMPParser::LoadMP(path, 7, nullptr, nullptr, 1, nullptr), std::invalid_argument);
  std::remove(path.c_str());
}

}  // namespace

namespace {

// A fault is a TFormatError at the line its message names, even when the reading found
// it further on: the replication count missing after "Simulation results" is found at
// "Pop. ALL", and a section cut short at the line after it.
TEST(TMPParserTest, FormatErrorsCarryTheLineTheyName) {
  // Binary mode keeps the bytes of the lines as they are, so the text put together again below
  // differs from the example by its one change.
  std::ifstream file(std::string(TERNWICK_SOURCE_DIR) + "/examples/marsh-run.mp",
                     std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  ASSERT_EQ(lines[162].rfind("Simulation results", 0), 0u);
  ASSERT_EQ(lines[1402], "Harvest");
  struct Case {
    const char* name;
    size_t line;  // from 1
    const char* text;
    // The line the fault must carry. -1 asks for a second line to be inserted and for no fixed
    // number, just that fault and message agree.
    long want;
  } cases[] = {
      {"no replication count", 164, "", 163},
      {"a word in the harvest", 1404, "0 0 x 0", 1404},
      {"the stage count", 10, "x FALSE", 10},
      {"a second (pop mgmnt) line", 1, "0 (pop mgmnt)", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> changed = lines;
    if (c.want < 0) {
      // Another "(pop mgmnt)" line after the first, which the message names.
      size_t at = 0;
      while (changed[at].find("(pop mgmnt)") == std::string::npos) ++at;
      // The insertion point is one past the first match, so the line added is the second of its
      // kind and the one at fault.
      changed.insert(changed.begin() + static_cast<long>(at) + 1, c.text);
    } else if (std::string(c.text).empty()) {
      changed.erase(changed.begin() + static_cast<long>(c.line) - 1);
    } else {
      changed[c.line - 1] = c.text;
    }
    std::string text;
    for (const std::string& line : changed) text += line + "\n";
    std::istringstream input(text);
    TModelResults results;
    try {
      // The temporary frees the model at once. Reaching the line after it means that nothing was
      // thrown; an exception that is no TFormatError is not caught here and fails the test.
      std::unique_ptr<TPatches>(TMPParser::LoadMP(input, 2000, &results));
      ADD_FAILURE() << "read without a fault";
    } catch (const TFormatError& fault) {
      const std::string message = fault.what();
      // The line the message names first ("line N" or "Line N").
      const size_t at = message.find("ine ");
      ASSERT_NE(at, std::string::npos) << message;
      // "ine " fits both "Line " and "line ". The number starts four characters on, and stol stops
      // at the first character that is no digit.
      EXPECT_EQ(fault.GetLine(), std::stol(message.substr(at + 4))) << message;
      if (c.want > 0) {
        EXPECT_EQ(fault.GetLine(), c.want) << message;
      }
    }
  }
}

}  // namespace
