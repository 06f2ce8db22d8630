/*
 * Runs the model editor on real model files and judges it by its output. A source model goes
 * through Edit into a scratch folder, and the result is compared as raw bytes, read again with
 * TMPParser, or, after a refusal, checked by the folder's listing. Bytes are compared because the
 * editor must leave whatever it was not asked to change as it stood: line ends, spaces, the way a
 * number is written. The fixture supplies the folder and the helpers that fill and list it, and
 * Options carries the switches and the callbacks through which a test hears notes, interrupts a
 * write or damages the bytes. Parsing an edit's text is tested apart, with no file.
 */
#include "writer/TModelEditor.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/TError.h"
#include "model/TModelResults.h"
#include "model/TPatchFields.h"
#include "model/TPatchLine.h"
#include "model/TPatches.h"
#include "reader/TMPParser.h"

namespace ternwick {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Reads in binary mode, so that CR LF and a missing last line feed reach the comparisons as they
// are on disk. A file that cannot be opened gives an empty string, not an error, so a wrong path
// shows only in what the caller expects next.
std::string Bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::string Source(const std::string& relative) {
  return std::string(TERNWICK_SOURCE_DIR) + "/" + relative;
}

// A folder of its own for each test, removed with everything in it.
class TModelEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp needs the six X at the very end and overwrites them in place with the name it made,
    // hence a string of its own that can be written through data(). dir_ is set only once the
    // folder exists.
    std::string pattern = (fs::temp_directory_path() / "ternwick-edit-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  // A symbolic link in the folder is removed as a link, without touching what it names, so a test
  // may link to files freely.
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Replaces a file already there under that name. The stream is a temporary that is closed at the
  // end of its statement, so the bytes are in the file before its path is returned.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
    return Path(name);
  }
  // The files in the folder, for showing that a failure left nothing behind.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    // The directory is listed in no fixed order, so two listings can be compared only once sorted.
    // Hidden names are in the list as well, so a temporary file left behind would show.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

// Options that let a test write one output again and again.
TModelEditor::Options Replacing() {
  TModelEditor::Options options;
  options.overwrite = true;
  return options;
}

// A file added here must have two stages, which the test below expects of each, and, if it has a
// "Simulation results" line, an "-End of file-" after it.
const char* const kExamples[] = {"examples/marsh-run.mp", "tests/reader/layout/bff.mp",
                                 "tests/reader/layout/frog-a-crlf.mp",
                                 "tests/reader/layout/saved-before-run.mp"};

TEST_F(TModelEditorTest, NoEditIsTheFileAndStrippingKeepsEveryOtherByte) {
  for (const char* example : kExamples) {
    SCOPED_TRACE(example);
    const std::string bytes = Bytes(Source(example));
    // Without a final line feed too.
    for (const std::string& model : {bytes, bytes.substr(0, bytes.find_last_not_of("\r\n") + 1)}) {
      // The second form drops the whole run of CRs and LFs at the end, not just one, so the file
      // stops at the last character of its last line.
      const std::string path = Write("model.mp", model);
      TModelEditor::Edit(path, Path("same.mp"), {}, Replacing());
      EXPECT_EQ(Bytes(Path("same.mp")), model);
      TModelEditor::Options strip = Replacing();
      strip.stripResults = true;
      TModelEditor::Edit(path, Path("stripped.mp"), {}, strip);
      const std::string stripped = Bytes(Path("stripped.mp"));
      // Stripping must cut from the results heading up to the last end line, which stays with
      // whatever follows it. A model without results must come out unchanged. With a heading but
      // no end line, substr(end) would throw.
      const size_t results = model.find("Simulation results");
      const size_t end = model.rfind("-End of file-");
      const std::string want =
          results == std::string::npos ? model : model.substr(0, results) + model.substr(end);
      EXPECT_EQ(stripped, want);
      EXPECT_EQ(stripped.substr(0, 40), model.substr(0, 40));  // the byte after map= kept
      // Only what the parser puts into `read` is wanted here; the patches it returns are freed at
      // the end of the same statement. No time steps and two stages together mean that the results
      // are gone while the inputs still read.
      TModelResults read;
      std::unique_ptr<TPatches>(TMPParser::LoadMP(Path("stripped.mp"), 1, &read));
      EXPECT_EQ(read.timeSteps, 0);
      EXPECT_EQ(read.demography.stages, 2u);
    }
  }
}

// The line of `bytes` that starts with `start`.
std::string LineStarting(const std::string& bytes, const std::string& start) {
  const size_t at = bytes.find("\n" + start);
  if (at == std::string::npos) return "(none)";
  return bytes.substr(at + 1, bytes.find('\n', at + 1) - at - 1);
}

TEST_F(TModelEditorTest, EachKindOfTargetChangesOnlyItsBytes) {
  const std::string frog = Source("tests/reader/layout/frog-a-crlf.mp");  // CR LF
  struct Case {
    const char* name;
    std::vector<std::string> edits;
    std::string lineStart;  // the changed line
    std::string want;       // as written, its CR kept
  };
  // lineStart is looked up in the output, so a line whose beginning changes is found by its new
  // text. Each want is a whole line, which also catches a neighbouring field that moved or was
  // rewritten. Indexes count from 1, and a product is written in its short form: rmax 1.5 times 2
  // becomes "3".
  const Case cases[] = {
      {"replications", {"replications=1000"}, "1000\r", "1000\r"},
      {"a patch's K by index", {"carrying_capacity[2]=55"}, "Pop 2,",
       "Pop 2,274.783,142.216,1200,CE,1.5,55,0,0,pop2.KCH,0,1,0,TRUE,1,1,1,0,1,0,1,0,1,0,0,1,0,\r"},
      {"every patch's rmax times 2", {"rmax[*]*=2"}, "Frog A,",
       "Frog A,71.389,163.269,75,CE,3,150,0,0,pop1.KCH,0,1,0,TRUE,1,1,1,0,1,0,1,0,1,0,0,1,0,\r"},
      {"by name, a text field", {"include_in_total[\"Pop 2\"]=FALSE"}, "Pop 2,",
       "Pop 2,274.783,142.216,1200,CE,1.5,2400,0,0,pop2.KCH,0,1,0,FALSE,1,1,1,0,1,0,1,0,1,0,0,1,0,\r"},
      {"a series file name replaced by a number", {"k_change[1]=0.5"}, "Frog A,",
       "Frog A,71.389,163.269,75,CE,1.5,150,0,0,0.5,0,1,0,TRUE,1,1,1,0,1,0,1,0,1,0,0,1,0,\r"},
      {"a stage matrix element, its spaces kept", {"stage_matrix[2](1,2)=2.25"}, "0.000000 ",
       "(set below)"},
      // The threshold was written " 0.00000000000000E+0000": its leading space stays.
      {"a threshold", {"quasi_extinction_threshold=12.5"}, " 12.5", " 12.5\r"},
      // The dispersal and correlation blocks, as real files write them: the function's
      // parameters after a TRUE or FALSE line, then rows of " number," each.
      {"the dispersal function's b", {"dispersal_b=120"}, "0.700,",
       "0.700,120,1.00000,1250.00000\r"},
      {"a dispersal rate, its spaces kept", {"dispersal_matrix(2,1)*=2"}, " 0.0002,",
       " 0.0002, 0,\r"},
      {"the correlation function's c", {"correlation_c=0.5"}, "0.990,",
       "0.990,1446.61096,0.5\r"},
      {"a correlation", {"correlation_matrix(1,1)=0.9"}, " 0.9,", " 0.9,\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts again from the source file, so the edits do not add up from one case to
    // the next.
    TModelEditor::Edit(frog, Path("out.mp"), c.edits, Replacing());
    const std::string got = Bytes(Path("out.mp"));
    // This case is told by the words in its name and is checked by value and by exact bytes; its
    // want is never compared. Element (1,2) of matrix 2 is values[1] of stageMatrices[1]: with two
    // columns, (1-1)*2 + (2-1) = 1.
    if (std::string(c.name).find("stage matrix") != std::string::npos) {
      TModelResults read;
      std::unique_ptr<TPatches>(TMPParser::LoadMP(Path("out.mp"), 1, &read));
      EXPECT_EQ(read.demography.stageMatrices[1].values[1], 2.25);
      EXPECT_NE(got.find("\n0.000000 2.25 \r\n"), std::string::npos);
      continue;
    }
    EXPECT_EQ(LineStarting(got, c.lineStart), c.want);
  }
  // An edit that leaves the value as it was leaves its bytes: 1.50 stays "1.50".
  const std::string model = Write("m.mp", Bytes(frog));
  std::string text = Bytes(model);
  // 20 is the length of the text searched for; its replacement is one longer. If the source file
  // lost that text, find would give npos and replace would throw, so the test cannot pass on a
  // file without the "1.50".
  text.replace(text.find(",CE,1.5,150,0,0,pop1"), 20, ",CE,1.50,150,0,0,pop1");
  Write("m.mp", text);
  // Both edits ask for what is already there: 1.5 equals 1.50 as a number though not as text, and
  // 150 times 1 is 150. Neither may cause the field to be written anew.
  TModelEditor::Edit(model, Path("out.mp"), {"rmax[1]=1.5", "carrying_capacity[1]*=1"},
                     Replacing());
  EXPECT_NE(Bytes(Path("out.mp")).find(",CE,1.50,150,0,0,pop1"), std::string::npos);
}

// The editable setting lines, as TSettingLines names them, on the shapes of real files
// (line 27 "Lognormal,0", line 33 "No", line 34 "CE"): each changes its own line only, and
// a value outside its kind is refused.
TEST_F(TModelEditorTest, SettingLinesAreEditedByTheirDescription) {
  // Three lines are replaced one for one, so the line count stays and the line numbers in the
  // cases below still hold. getline takes the LF off, and each line gets one back.
  std::istringstream lines(Bytes(Source("examples/marsh-run.mp")));
  std::string text;
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    text += (number == 27 ? "Lognormal,0" : number == 33 ? "No" : number == 34 ? "CE" : line) +
            "\n";
  }
  const std::string model = Write("real-shapes.mp", text);
  auto lineOf = [](const std::string& bytes, int wanted) {
    std::istringstream in(bytes);
    std::string got;
    for (int number = 1; std::getline(in, got) && number < wanted; ++number) {
    }
    return got;
  };
  struct Case {
    std::string edit;
    int line;
    std::string want;
  };
  // Where a line holds more than one field, only the first changes: "Lognormal,0" becomes
  // "Normal,0". The duration in the file is 40, so doubling it gives 80.
  const Case cases[] = {
      {"replications=250", 7, "250"},
      {"duration*=2", 8, "80"},
      {"time_step_size=5", 36, "5"},
      {"stochasticity_distribution=Normal", 27, "Normal,0"},
      {"density_dependence_all=BH", 34, "BH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    TModelEditor::Edit(model, Path("out.mp"), {c.edit}, Replacing());
    const std::string got = Bytes(Path("out.mp"));
    EXPECT_EQ(lineOf(got, c.line), c.want);
    // Every line before the results but this one is as it was.
    for (int other = 1; other < 40; ++other) {
      if (other != c.line) {
        EXPECT_EQ(lineOf(got, other), lineOf(text, other)) << other;
      }
    }
  }
  const std::pair<std::string, std::string> refused[] = {
      {"density_dependence_all=XX", "is one of CE, BH, LO, EX, not 'XX'"},
      {"stochasticity_distribution*=2", "is not a number, and cannot be multiplied"},
      {"time_step_size=0", "must be above 0"},
      {"replications=2.5", "whole numbers only"},
      // A line that is named but not editable is no target.
      {"time_step_unit=months", "no target is called 'time_step_unit'"},
  };
  for (const auto& [edit, message] : refused) {
    SCOPED_TRACE(edit);
    // Only TArgumentError is caught, so a refusal of another kind fails the test as an uncaught
    // exception.
    try {
      TModelEditor::Edit(model, Path("refused.mp"), {edit}, Replacing());
      ADD_FAILURE() << "accepted";
    } catch (const TArgumentError& failure) {
      EXPECT_THAT(failure.what(), ::testing::HasSubstr(message));
    }
    // The output has a name of its own because out.mp is left over from the accepted edits above,
    // and its presence would say nothing about a refusal.
    EXPECT_FALSE(fs::exists(Path("refused.mp")));
  }
}

// Every patch field takes the values its description allows: a fraction only where it
// is not whole, a negative number only where it need not be 0 or more, and above 1 only
// where it is no probability.
TEST_F(TModelEditorTest, EveryPatchFieldFollowsItsDescription) {
  const std::string frog = Write("frog.mp", Bytes(Source("tests/reader/layout/frog-a-crlf.mp")));
  // TArgumentError alone counts as a refusal; anything else thrown escapes and fails the test, so
  // a broken write cannot pass for a value that is not allowed. Each call edits the same unchanged
  // copy.
  auto accepted = [&](const std::string& edit) {
    try {
      TModelEditor::Edit(frog, Path("field.mp"), {edit}, Replacing());
      return true;
    } catch (const TArgumentError&) {
      return false;
    }
  };
  for (const TPatchField& field : TPatchFields::All()) {
    SCOPED_TRACE(field.name);
    // The two tables must agree on which name stands at which position of a patch line.
    EXPECT_EQ(TPatchLine::FieldName(field.position), std::string(field.name));
    if (field.kind != TPatchField::TKind::kNumber &&
        field.kind != TPatchField::TKind::kNumberOrSeries) {
      continue;
    }
    const std::string target = std::string(field.name) + "[1]=";
    // Each probe tests one rule. 0.5 is neither negative nor above 1, so only `whole` can refuse
    // it; -2 and 3 are whole numbers, so `whole` plays no part in them. A whole field of 0 or
    // more, such as carrying_capacity, takes 3 and refuses 0.5 and -2; a probability takes 0.5 and
    // refuses the other two.
    EXPECT_EQ(accepted(target + "0.5"), !field.whole);
    EXPECT_EQ(accepted(target + "-2"), !field.nonNegative && !field.probability);
    EXPECT_EQ(accepted(target + "3"), !field.probability);
  }
}

// A name copied from a table (UTF-8) selects the patch whose name the file holds in
// Windows-1252, and the fields that name a patch's matrices have names of their own.
TEST_F(TModelEditorTest, NamesAsTheTablesGiveThem) {
  const std::string saved = Source("tests/reader/layout/saved-before-run.mp");
  // The same capital E with an acute accent is C3 89 in UTF-8 and the single byte C9 in
  // Windows-1252, so comparing the bytes as given would find no patch. The "t" that follows is no
  // hexadecimal digit and ends the escape.
  TModelEditor::Edit(saved, Path("out.mp"),
                     {"rmax[\"\xc3\x89tang Noir\"]=2", "patch_stage_matrix[2]=2",
                      "patch_sd_matrix[3]=2"},
                     {});
  TModelResults read;
  std::unique_ptr<TPatches>(TMPParser::LoadMP(Path("out.mp"), 1, &read));
  // Fields and patchLines count from 0, the indexes in an edit from 1, so patch_stage_matrix[2] is
  // read in patchLines[1]. The name must still hold its one byte C9: the spelling used to select a
  // patch is not written into the file.
  EXPECT_EQ(std::string(TPatchLine::Field(read.patchLines[0], 5)), "2");
  EXPECT_EQ(std::string(TPatchLine::Field(read.patchLines[0], 0)), "\xc9tang Noir");
  EXPECT_EQ(std::string(TPatchLine::Field(read.patchLines[1], 14)), "2");
  EXPECT_EQ(std::string(TPatchLine::Field(read.patchLines[2], 20)), "2");
}

TEST_F(TModelEditorTest, RefusalsNameTheEditAndLeaveNoFile) {
  const std::string frog = Write("frog.mp", Bytes(Source("tests/reader/layout/frog-a-crlf.mp")));
  const std::string plain = Write("plain.mp", Bytes(Source("examples/heathland.mp")));
  fs::create_directory(Path("folder"));
  fs::create_symlink(frog, Path("link.mp"));
  const std::string earlier = Write("earlier.mp", Bytes(frog));
  // Nothing ever writes to this pipe. Opening it for reading in the usual way would wait for a
  // writer, so an editor that did not refuse it first would hang here.
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string model;
    std::string out;
    std::vector<std::string> edits;
    std::string message;
  };
  const Case cases[] = {
      {"unknown target", frog, Path("o.mp"), {"growth=2"}, "no target is called 'growth'"},
      {"unknown field", frog, Path("o.mp"), {"growth[1]=2"}, "no patch-list field is called"},
      {"no such patch", frog, Path("o.mp"), {"rmax[3]=2"}, "the model has 2 patches, not 3"},
      {"no such name", frog, Path("o.mp"), {"rmax[\"Nowhere\"]=2"}, "no patch is called"},
      {"no such matrix", frog, Path("o.mp"), {"stage_matrix[3](1,1)=2"}, "has 2 stage matrices"},
      {"no such element", frog, Path("o.mp"), {"sd_matrix[1](3,1)=2"}, "have 2 rows and columns"},
      {"not a number", frog, Path("o.mp"), {"rmax[1]=inf"}, "'inf' is not a finite number"},
      {"a fraction of K", frog, Path("o.mp"), {"carrying_capacity[1]=10.5"}, "whole numbers only"},
      {"a fraction by a factor", frog, Path("o.mp"), {"initial_abundance[*]*=1.01"},
       "whole numbers only"},
      {"a negative K", frog, Path("o.mp"), {"carrying_capacity[1]=-1"}, "must be 0 or more"},
      {"a negative sd", frog, Path("o.mp"), {"sd_matrix[1](1,1)=-0.1"}, "must be 0 or more"},
      {"a negative threshold", frog, Path("o.mp"), {"explosion_threshold=-2"}, "0 or more"},
      {"a probability above 1", frog, Path("o.mp"), {"catastrophe1_probability[1]=1.5"},
       "a probability, from 0 to 1"},
      {"no replications", frog, Path("o.mp"), {"replications=0"}, "must be 1 or more"},
      {"a duration of a fraction", frog, Path("o.mp"), {"duration=2.5"}, "whole numbers only"},
      {"not the layout", plain, Path("o.mp"), {"rmax[1]=2"}, "not in the program's layout"},
      {"the model itself", frog, frog, {"rmax[1]=2"}, "is the model file"},
      {"the model through a link", frog, Path("link.mp"), {"rmax[1]=2"}, "is the model file"},
      {"a folder", frog, Path("folder"), {"rmax[1]=2"}, "exists and is not a regular file"},
      {"a text for a number", frog, Path("o.mp"), {"rmax[1]=fast"}, "is not a finite number"},
      {"over another model", frog, earlier, {"rmax[1]=2"}, "holds a model file"},
      {"a pipe, which reads once", Path("pipe"), Path("o.mp"), {"rmax[1]=2"},
       "can be read only once"},
      {"a dispersal rate above 1", frog, Path("o.mp"), {"dispersal_matrix(1,2)=1.5"},
       "a probability, from 0 to 1"},
      {"a dispersal row the file lacks", frog, Path("o.mp"), {"dispersal_matrix(3,1)=0.1"},
       "has 2 rows, not 3"},
      {"above the correlations' diagonal", frog, Path("o.mp"), {"correlation_matrix(1,2)=0.5"},
       "the lower triangle"},
      {"a correlation below -1", frog, Path("o.mp"), {"correlation_matrix(1,1)=-2"},
       "a correlation, from -1 to 1"},
      {"a negative dispersal distance", frog, Path("o.mp"), {"dispersal_dmax=-5"},
       "must be 0 or more"},
      {"a malformed element", frog, Path("o.mp"), {"dispersal_matrix(2)=0.1"},
       "dispersal_matrix(ROW,COL)"},
  };
  // Taken after the last file of the setup, so that whatever is added later comes from an edit.
  const std::vector<std::string> before = Files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Matches classes derived from runtime_error too, so refused arguments and refused files share
    // one table. The options are the defaults, which is why "over another model" is refused:
    // overwrite is off.
    EXPECT_THAT([&] { TModelEditor::Edit(c.model, c.out, c.edits, {}); },
                ::testing::Throws<std::runtime_error>(
                    ::testing::Property(&std::runtime_error::what, HasSubstr(c.message))));
    // Checked within the loop, so that a file left behind is reported under the case that left it.
    EXPECT_EQ(Files(), before);
  }
  // The listing shows names only; these two comparisons show that the files named as outputs kept
  // their contents as well.
  EXPECT_EQ(Bytes(frog), Bytes(Source("tests/reader/layout/frog-a-crlf.mp")));
  EXPECT_EQ(Bytes(earlier), Bytes(frog));
  // An interrupt that comes before the file is renamed into place writes nothing.
  TModelEditor::Options interrupted;
  // Answers yes from the first time it is asked, so the edit itself is valid and only the
  // interrupt can stop it.
  interrupted.interrupted = [] { return true; };
  EXPECT_THROW(TModelEditor::Edit(frog, Path("o.mp"), {"rmax[1]=2"}, interrupted),
               TCancelledError);
  EXPECT_EQ(Files(), before);
}

// A patch's initial abundance is the sum of its stages': an edit of it scales them,
// keeping their shares in whole numbers, and says so; stages of 0 cannot take a total.
TEST_F(TModelEditorTest, AnInitialAbundanceCarriesItsStages) {
  TModelEditor::Options options;
  std::vector<std::string> notes;
  options.note = [&notes](const std::string& note) { notes.push_back(note); };
  // Patch 1's stages hold 38 and 21: 101 splits as 65.05 and 35.95, rounded so that the
  // sum stays 101 (65 and 36).
  TModelEditor::Edit(Source("examples/marsh-run.mp"), Path("out.mp"), {"initial_abundance[1]=101"},
                     options);
  TModelResults read;
  std::unique_ptr<TPatches>(TMPParser::LoadMP(Path("out.mp"), 1, &read));
  // The abundances lie in one row, patch after patch, with two stages each: entries 0 and 1 are
  // patch 1, entry 2 opens patch 2. The shares are 38 * 101 / 59 = 65.05 and 21 * 101 / 59 =
  // 35.95.
  EXPECT_EQ(read.demography.initialAbundance[0], 65);
  EXPECT_EQ(read.demography.initialAbundance[1], 36);
  EXPECT_EQ(read.demography.initialAbundance[2], 1);  // patch 2 as it was
  // A fatal check, since notes[0] must not be reached when there is no note.
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_THAT(notes[0], HasSubstr("the stage abundances of patch 1 (line 125) were scaled"));
  std::string zero = Bytes(Source("examples/marsh-run.mp"));
  // The leading line feed ties the match to the start of a line. The assertion below stops the
  // test if the example no longer holds these numbers, before replace is given a position that
  // does not exist.
  const std::string stages = "\n38.000000 21.000000 ";
  const size_t line = zero.find(stages);
  ASSERT_NE(line, std::string::npos);
  zero.replace(line, stages.size(), "\n0.000000 0.000000 ");
  // Apply takes the bytes themselves, so no file is written for this case. Stages of 0 and 0 have
  // no shares by which 5 could be split, and no factor raises them.
  EXPECT_THAT([&] { TModelEditor::Apply(zero, "zero.mp", {TModelEdit::Parse("initial_abundance[1]=5")}, false); },
              ::testing::Throws<TArgumentError>(::testing::Property(
                  &std::runtime_error::what, HasSubstr("the stages of patch 1 all hold 0"))));
}

// A run cut short loses its damaged results as any edit loses results, with a note; a
// copy without an edit would copy the damage, and is refused.
TEST_F(TModelEditorTest, ARunCutShortKeepsItsInputs) {
  const std::string bytes = Bytes(Source("examples/marsh-run.mp"));
  // The cut has to fall inside the results: earlier, it would damage the inputs that must survive;
  // after them, there would be no damage to report.
  const std::string cut = Write("cut.mp", bytes.substr(0, bytes.size() * 3 / 4));
  TModelEditor::Options strip;
  strip.stripResults = true;
  std::vector<std::string> notes;
  strip.note = [&notes](const std::string& note) { notes.push_back(note); };
  TModelEditor::Edit(cut, Path("inputs.mp"), {}, strip);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_THAT(notes[0], HasSubstr("the results of " + cut + " are damaged, and were left out"));
  TModelEditor::Edit(Source("examples/marsh-run.mp"), Path("whole.mp"), {}, strip);
  // Stripping a whole file keeps its end line, which the cut file has lost, so equal bytes mean
  // that the end line was put back.
  EXPECT_EQ(Bytes(Path("inputs.mp")), Bytes(Path("whole.mp")));
  EXPECT_THROW(TModelEditor::Edit(cut, Path("copy.mp"), {}, {}), std::runtime_error);
  EXPECT_FALSE(fs::exists(Path("copy.mp")));
}

TEST_F(TModelEditorTest, AValueThatDoesNotReadBackWritesNothing) {
  const std::string frog = Source("tests/reader/layout/frog-a-crlf.mp");
  TModelEditor::Options options;
  // Something between the edit and the disk turns 2.5 into 2.6.
  options.beforeReadBack = [](std::string& bytes) {
    // The new text is as long as the old and the file stays well formed, so only comparing the
    // value read with the value asked for can catch the change.
    bytes.replace(bytes.find(",CE,2.5,"), 8, ",CE,2.6,");
  };
  EXPECT_THAT([&] { TModelEditor::Edit(frog, Path("o.mp"), {"rmax[1]=2.5"}, options); },
              ::testing::Throws<TFormatError>(::testing::Property(
                  &std::runtime_error::what, HasSubstr("does not read back as asked"))));
  // Half of the file is gone this time, so the failure may come from reading it at all; the
  // shorter message covers either wording.
  options.beforeReadBack = [](std::string& bytes) { bytes.resize(bytes.size() / 2); };
  EXPECT_THAT([&] { TModelEditor::Edit(frog, Path("o.mp"), {"rmax[1]=2.5"}, options); },
              ::testing::Throws<TFormatError>(::testing::Property(
                  &std::runtime_error::what, HasSubstr("does not read back"))));
  // The model is read from the source tree, so the folder starts empty and even a leftover
  // temporary file would count.
  EXPECT_TRUE(Files().empty());
}

TEST(TModelEditTest, ParsesEveryFormOfTarget) {
  // One target with each way of choosing patches. The comma inside the quotes belongs to the name,
  // a single index becomes the range {1, 1}, and "*" sets allPatches without adding a range. The
  // value stays text, and field 5 is the position of rmax counted from 0.
  const TModelEdit a = TModelEdit::Parse("rmax[1, 3-5, \"Frog, A\", *] *= 1.1");
  EXPECT_EQ(a.target, TModelEdit::TTarget::kPatchField);
  EXPECT_EQ(a.field, 5u);
  EXPECT_TRUE(a.multiply && a.allPatches);
  EXPECT_EQ(a.ranges, (std::vector<std::pair<long, long>>{{1, 1}, {3, 5}}));
  EXPECT_EQ(a.patchNames, (std::vector<std::string>{"Frog, A"}));
  EXPECT_EQ(a.value, "1.1");
  const TModelEdit m = TModelEdit::Parse("sd_matrix[2](3,1)=0.05");
  EXPECT_EQ(m.target, TModelEdit::TTarget::kSdMatrix);
  EXPECT_EQ(m.matrix, 2);
  EXPECT_EQ(m.row, 3);
  EXPECT_EQ(m.column, 1);
  // These are wrong whatever the model holds: no operator, no value, an index below 1, a range
  // that runs backwards, a matrix without an element, a row of 0. An index above the model's patch
  // count is not among them, since Parse is given no model to check it against.
  for (const char* bad : {"rmax", "rmax[1]=", "rmax[0]=1", "rmax[5-2]=1", "stage_matrix[1]=2",
                          "stage_matrix[1](0,1)=2"}) {
    EXPECT_THROW(TModelEdit::Parse(bad), TArgumentError) << bad;
  }
}

}  // namespace
}  // namespace ternwick
