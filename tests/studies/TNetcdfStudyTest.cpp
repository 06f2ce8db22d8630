/*
 * Runs whole NetCDF studies on temporary copies of the example models and checks the file that
 * results, or that a refused or interrupted study leaves nothing behind. Each study test fills a
 * request with input files and an output path, hands it to the writer with the range settings,
 * then reads the variables back through a small wrapper over the NetCDF C library. The expected
 * numbers come from the long tables made from the same model and settings, so the two outputs are
 * held equal cell by cell. These tests are built only with NetCDF support, while the command line
 * test at the end is built either way.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestModels.h"
#include "app/TernwickRangeApp.h"
#include "model/TError.h"
#include "studies/TNetcdfStudy.h"
#include "tables/TRangeTables.h"
#include "tables/TTable.h"
#include "tables/TTableCatalog.h"
#include "writer/TModelEditor.h"

#ifdef TERNWICK_HAVE_NETCDF
#include <netcdf.h>
#endif

namespace ternwick {
namespace {

// Ends in a slash, so a model's file name can be appended directly.
const std::string kExamples = std::string(TERNWICK_SOURCE_DIR) + "/examples/";

#ifdef TERNWICK_HAVE_NETCDF

// A fresh folder for one test's study, so that what a refused study leaves is seen.
std::string StudyFolder() {
  // The suffix ends in a slash because the tests append file names to the folder as they stand.
  const std::string folder = testmodels::TempPath("_study/");
  std::filesystem::create_directories(folder);
  return folder;
}

// Returns the destination, so a test can copy a model and name its path in one statement. An
// existing file is overwritten, so a folder left by an earlier run does not make the copy fail.
std::string Copy(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  return to;
}

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // The order of a directory iterator is unspecified, so the names are sorted; the lists they are
  // compared with must be in sorted order too.
  std::sort(names.begin(), names.end());
  return names;
}

// The study's NetCDF file, open for reading.
class Study {
 public:
  // A file that does not open is recorded as a failure but does not end the test, since the fatal
  // assertions of GoogleTest cannot be used in a constructor.
  explicit Study(const std::string& path) {
    EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &id_), NC_NOERR);
  }
  ~Study() { nc_close(id_); }
  size_t Dimension(const char* name) const {
    int dimension = 0;
    size_t length = 0;
    EXPECT_EQ(nc_inq_dimid(id_, name, &dimension), NC_NOERR) << name;
    nc_inq_dimlen(id_, dimension, &length);
    return length;
  }
  int Variable(const char* name) const {
    int variable = -1;
    EXPECT_EQ(nc_inq_varid(id_, name, &variable), NC_NOERR) << name;
    return variable;
  }
  // Reads a block of a variable: `start` and `count` have one entry for each of its dimensions, in
  // the order they were defined, and the last dimension runs fastest in the result. For
  // population, start {1, 0, 0} with count {1, years, patches} is the whole second file. The
  // library converts integer variables to double, so their fill values can be compared here as
  // well.
  std::vector<double> Doubles(const char* name, std::vector<size_t> start,
                              std::vector<size_t> count) const {
    size_t size = 1;
    for (const size_t n : count) size *= n;
    std::vector<double> values(size);
    EXPECT_EQ(nc_get_vara_double(id_, Variable(name), start.data(), count.data(), values.data()),
              NC_NOERR);
    return values;
  }
  // An absent attribute gives an empty text and no failure, which lets a test expect "" where a
  // variable should have no units. Passing NC_GLOBAL as the variable reads an attribute of the
  // file itself.
  std::string Text(int variable, const char* name) const {
    size_t length = 0;
    if (nc_inq_attlen(id_, variable, name, &length) != NC_NOERR) return "";
    // The length NetCDF stores for a text attribute need not count a terminating zero, so the
    // string is sized first and filled in place.
    std::string text(length, '\0');
    nc_get_att_text(id_, variable, name, text.data());
    return text;
  }
  std::vector<std::string> Strings(const char* name, size_t count) const {
    return Strings(name, {0}, {count});
  }
  std::vector<std::string> Strings(const char* name, std::vector<size_t> start,
                                   std::vector<size_t> size) const {
    size_t count = 1;
    for (const size_t n : size) count *= n;
    std::vector<char*> values(count);
    EXPECT_EQ(nc_get_vara_string(id_, Variable(name), start.data(), size.data(), values.data()),
              NC_NOERR);
    // The library allocates each string it returns, so the texts are copied before nc_free_string
    // releases them.
    std::vector<std::string> texts(values.begin(), values.end());
    nc_free_string(count, values.data());
    return texts;
  }
  int Id() const { return id_; }

 private:
  int id_ = 0;
};

// The file without results stands between two identical ones, so a slice that was skipped or moved
// would show: the first and third must be equal and the second all fill.
TEST(TNetcdfStudyTest, WritesEveryFileAsItsSliceAndAFileWithoutResultsAsMissing) {
  const std::string folder = StudyFolder();
  const std::string a = Copy(kExamples + "marsh-run.mp", folder + "a.mp");
  const std::string b = Copy(kExamples + "marsh-run.mp", folder + "b.mp");
  const std::string unrun = folder + "unrun.mp";
  TModelEditor::Options strip;
  strip.stripResults = true;
  // The unrun model is made from the first copy, so it can join the study without differing in its
  // patches or years.
  TModelEditor::Edit(a, unrun, {}, strip);

  TRangeSettings settings;
  settings.startYear = 2000;
  // Three thresholds give the threshold dimension its length of 3, and the risk curve read near
  // the end its three values.
  settings.SetThresholds("0,50,500", "--thresholds");
  TNetcdfRequest request;
  request.files = {a, unrun, b};
  request.labels = {"first", "second", "third"};
  request.out = folder + "study.nc";
  // With two jobs for three files, the slices must still follow the order of the request, not the
  // order in which the files are finished.
  request.jobs = 2;
  request.source = "test";
  request.history = "a test";
  std::ostringstream notes;
  ASSERT_TRUE(TNetcdfStudy::Write(settings, request, notes));
  EXPECT_NE(notes.str().find("unrun.mp"), std::string::npos) << notes.str();

  // The long table of the same file gives every population of the first slice.
  std::ostringstream quiet;
  TTable::Builder builder(TRangeTables::ColumnsOf(TRangeTable::kPatches, settings));
  TRangeTables::Produce(a, TRangeTable::kPatches, settings, builder, quiet);
  const TTable table = builder.Take();

  const Study study(request.out);
  const size_t years = study.Dimension("year");
  const size_t patches = study.Dimension("patch");
  ASSERT_EQ(study.Dimension("file"), 3u);
  ASSERT_EQ(study.Dimension("threshold"), 3u);
  // The table has one row for each year and patch, so its row number can serve as the index into a
  // slice read from the study. With P patches, row P is the first patch of the second year in
  // both, which the comparison below relies on.
  ASSERT_EQ(years * patches, table.rows);
  // Files and patches are numbered coordinates; their names are auxiliary coordinates.
  EXPECT_EQ(study.Strings("file_name", 3),
            (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(study.Doubles("file", {0}, {3}), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(study.Doubles("patch", {0}, {2}), (std::vector<double>{1, 2}));
  EXPECT_EQ(study.Strings("patch_name", patches).size(), patches);
  EXPECT_EQ(study.Text(study.Variable("population"), "coordinates"),
            "file_name time_step patch_name");
  // The auxiliary coordinates name only the dimensions a variable has: a patch's x does not change
  // with the year, and ema has a single value for each file.
  EXPECT_EQ(study.Text(study.Variable("x"), "coordinates"), "file_name patch_name");
  EXPECT_EQ(study.Text(study.Variable("ema"), "coordinates"), "file_name");
  const std::vector<double> first = study.Doubles("population", {0, 0, 0}, {1, years, patches});
  const std::vector<double> missing = study.Doubles("population", {1, 0, 0}, {1, years, patches});
  const std::vector<double> third = study.Doubles("population", {2, 0, 0}, {1, years, patches});
  EXPECT_EQ(first, third);
  const TTable::Column* population = nullptr;
  for (const TTable::Column& column : table.columns) {
    if (column.name == "population") population = &column;
  }
  // Fatal, because the loop below reads through this pointer.
  ASSERT_NE(population, nullptr);
  for (size_t row = 0; row < table.rows; ++row) {
    EXPECT_EQ(first[row], population->values[row]) << "row " << row;
    EXPECT_EQ(missing[row], NC_FILL_DOUBLE) << "row " << row;
  }
  const std::vector<double> yearValues = study.Doubles("year", {0}, {years});
  EXPECT_EQ(yearValues.front(), 2000);
  EXPECT_EQ(study.Doubles("time_step", {0}, {2}), (std::vector<double>{1, 2}));
  // A whole number that is missing is the fill value, never 0: the first year's colonised
  // patches, and the unrun file's median time to quasi-extinction.
  EXPECT_EQ(study.Doubles("colonised", {0, 0}, {1, 1})[0], NC_FILL_INT);
  // From the second year on there is an earlier year to compare with, so the count is a real
  // value.
  EXPECT_NE(study.Doubles("colonised", {0, 1}, {1, 1})[0], NC_FILL_INT);
  EXPECT_EQ(study.Doubles("median_time_to_quasi_extinction", {1}, {1})[0], NC_FILL_INT);
  // The time is given as a calendar year: with a start year of 2000 and yearly steps, 2027 is time
  // step 28.
  EXPECT_EQ(study.Doubles("median_time_to_quasi_extinction", {0}, {1})[0], 2027);

  // Conventions, units, the fill value, chunks of one file, zlib with shuffle.
  EXPECT_EQ(study.Text(NC_GLOBAL, "Conventions"), "CF-1.8");
  EXPECT_EQ(study.Text(NC_GLOBAL, "source"), "test");
  const int variable = study.Variable("population");
  // Units as UDUNITS reads them: counts are "1", the thing counted in the long name;
  // map units and calendar years have no units.
  EXPECT_EQ(study.Text(variable, "units"), "1");
  EXPECT_THAT(study.Text(variable, "long_name"), ::testing::EndsWith(" (individuals)"));
  int storage = 0;
  size_t chunks[3] = {};
  nc_inq_var_chunking(study.Id(), variable, &storage, chunks);
  EXPECT_EQ(storage, NC_CHUNKED);
  // A chunk holds all years and patches of one file, so reading one file's population does not
  // unpack the others.
  EXPECT_EQ(std::vector<size_t>(chunks, chunks + 3), (std::vector<size_t>{1, years, patches}));
  int shuffle = 0, deflate = 0, level = 0;
  nc_inq_var_deflate(study.Id(), variable, &shuffle, &deflate, &level);
  EXPECT_TRUE(shuffle && deflate && level > 0);
  EXPECT_EQ(study.Text(study.Variable("mcp_area"), "units"), "");
  EXPECT_THAT(study.Text(study.Variable("mcp_area"), "long_name"),
              ::testing::EndsWith(" (map units squared)"));
  EXPECT_EQ(study.Text(study.Variable("year"), "units"), "");
  EXPECT_EQ(study.Text(study.Variable("generation_time_used"), "units"), "year");
  EXPECT_EQ(study.Text(study.Variable("time_step_size"), "units"), "year");
  EXPECT_EQ(study.Text(study.Variable("occupied"), "units"), "1");
  EXPECT_EQ(study.Text(study.Variable("interval_extinction"), "units"), "1");
  // The about record's texts are strings; the unrun file's missing risk curve is fill.
  EXPECT_EQ(study.Strings("version", 3)[0], study.Strings("version", 3)[2]);
  EXPECT_EQ(study.Doubles("interval_extinction", {1, 0}, {1, 3}),
            std::vector<double>(3, NC_FILL_DOUBLE));
  // The listing also shows that a finished study leaves nothing beside its inputs but the output.
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"a.mp", "b.mp", "study.nc", "unrun.mp"}));
}

// Every table of one row a time step becomes variables along (file, year), named after
// the table (the metrics' bare), each equal to the table's own column: a table added to
// the catalog reaches the study with no other change.
TEST(TNetcdfStudyTest, EveryTableOfOneRowATimeStepIsInTheStudy) {
  const std::string folder = StudyFolder();
  const std::string a = Copy(kExamples + "marsh-run.mp", folder + "a.mp");
  TRangeSettings settings;
  settings.startYear = 2000;
  TNetcdfRequest request;
  request.files = {a};
  request.out = folder + "study.nc";
  std::ostringstream notes;
  ASSERT_TRUE(TNetcdfStudy::Write(settings, request, notes));
  const Study study(request.out);
  const size_t years = study.Dimension("year");
  size_t tables = 0;
  for (const TTableDeclaration& declaration : TTableCatalog::All()) {
    // Picks the tables keyed by exactly year and time_step and having a producer. A table with a
    // further key, such as one row for each patch, does not fit along (file, year).
    if (declaration.producer == nullptr || declaration.keys != 2 ||
        declaration.columns[0].name != "year" || declaration.columns[1].name != "time_step") {
      continue;
    }
    ++tables;
    SCOPED_TRACE(declaration.name);
    std::ostringstream quiet;
    TTable::Builder builder(TRangeTables::ColumnsOf(declaration.Table(), settings));
    TRangeTables::Produce(a, declaration.Table(), settings, builder, quiet);
    const TTable table = builder.Take();
    ASSERT_EQ(table.rows, years);
    // The category column of the threat table, for example, is the variable threat_category, while
    // a metrics column keeps its own name.
    const std::string prefix =
        declaration.Table() == TRangeTable::kMetrics ? "" : declaration.name + "_";
    // The first two columns are the keys, which the study holds as coordinates, so the comparison
    // starts at the third.
    for (size_t c = 2; c < table.columns.size(); ++c) {
      const TTable::Column& column = table.columns[c];
      const std::string name = prefix + column.name;
      SCOPED_TRACE(name);
      if (column.kind == TCell::kText) {
        const std::vector<std::string> texts = study.Strings(name.c_str(), {0, 0}, {1, years});
        for (size_t k = 0; k < years; ++k) {
          // A text cell is a code into the column's levels; a negative code marks a missing text,
          // which the study holds as an empty string.
          EXPECT_EQ(texts[k], column.codes[k] < 0 ? "" : column.levels[static_cast<size_t>(column.codes[k])]);
        }
        continue;
      }
      const std::vector<double> numbers = study.Doubles(name.c_str(), {0, 0}, {1, years});
      for (size_t k = 0; k < years; ++k) {
        if (TTable::HoldsWholes(column.kind)) {
          // Missing wholes have one marker in the table but two in the study: kWhole columns use
          // the int fill value, and the other kinds that hold wholes use the byte one.
          EXPECT_EQ(numbers[k], column.wholes[k] == TTable::kMissingWhole
                                    ? (column.kind == TCell::kWhole ? NC_FILL_INT : NC_FILL_BYTE)
                                    : static_cast<double>(column.wholes[k]));
        } else if (std::isnan(column.values[k])) {
          // The table marks a missing number with NaN and the study with the fill value, so the
          // two cannot be compared directly.
          EXPECT_EQ(numbers[k], NC_FILL_DOUBLE);
        } else {
          EXPECT_DOUBLE_EQ(numbers[k], column.values[k]);
        }
      }
    }
  }
  // Guards the loop itself: if the filter matched no table, the checks inside would pass without
  // having run. A new table of this shape raises the number.
  EXPECT_EQ(tables, 3u);  // metrics, totals, threat
  EXPECT_EQ(study.Strings("threat_category", {0, 1}, {1, 1})[0], "EN");
}

TEST(TNetcdfStudyTest, ARefusedStudyWritesNothing) {
  const std::string folder = StudyFolder();
  const std::string marsh = Copy(kExamples + "marsh-run.mp", folder + "marsh.mp");
  const std::string heath = Copy(kExamples + "heathland.mp", folder + "heath.mp");
  const std::string before = folder + "before.nc";
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the first study is tried.
  std::ofstream(before) << "an earlier study";
  ::mkfifo((folder + "fifo").c_str(), 0600);
  // Each case is one reason to refuse: files with different patches, an input that is absent, an
  // output that is one of the inputs, and outputs that are a pipe or a folder. The first two aim
  // at an existing file, to show that a refusal does not truncate it.
  struct Case {
    std::vector<std::string> files;
    std::string out;
    std::string message;
  } cases[] = {
      {{marsh, heath}, before, "does not have the patches of"},
      {{marsh, folder + "missing.mp"}, before, "missing.mp"},
      {{marsh}, marsh, "is the model file"},
      {{marsh}, folder + "fifo", "not a regular file"},
      {{marsh}, folder, "not a regular file"},
  };
  for (const Case& c : cases) {
    TNetcdfRequest request;
    request.files = c.files;
    request.out = c.out;
    std::ostringstream notes;
    try {
      TNetcdfStudy::Write(TRangeSettings(), request, notes);
      ADD_FAILURE() << "no failure for " << c.out;
    } catch (const TError& failure) {
      EXPECT_NE(std::string(failure.what()).find(c.message), std::string::npos) << failure.what();
    }
  }
  // The earlier study is untouched and no temporary file is left.
  std::ifstream kept(before);
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "an earlier study");
  // The inputs and the pipe must still be there as well, so a refused output path is neither
  // removed nor replaced.
  EXPECT_EQ(Listing(folder),
            (std::vector<std::string>{"before.nc", "fifo", "heath.mp", "marsh.mp"}));
}

// A study of steps of 5 years labels its years with their calendar years; its files must
// share the length of a step as they share their years.
TEST(TNetcdfStudyTest, StepsOfFiveYearsAreCalendarYears) {
  const std::string folder = StudyFolder();
  const std::string yearly = Copy(kExamples + "marsh-run.mp", folder + "yearly.mp");
  const std::string fiveYearly = folder + "five.mp";
  {
    // Both streams live in this block so that the new model is flushed and closed before the study
    // reads it.
    std::ifstream in(yearly, std::ios::binary);
    std::ofstream out(fiveYearly, std::ios::binary);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) out << (number == 36 ? "5" : line) << '\n';
  }
  TRangeSettings settings;
  settings.startYear = 2000;
  TNetcdfRequest request;
  request.files = {fiveYearly};
  request.out = folder + "five.nc";
  std::ostringstream notes;
  ASSERT_TRUE(TNetcdfStudy::Write(settings, request, notes));
  {
    const Study study(request.out);
    const size_t years = study.Dimension("year");
    ASSERT_EQ(years, 40u);
    const std::vector<double> calendar = study.Doubles("year", {0}, {years});
    EXPECT_EQ(calendar[1], 2005);
    // Step 40 lies 39 steps after the first: 2000 + 39 * 5 = 2195.
    EXPECT_EQ(calendar.back(), 2195);
    EXPECT_EQ(study.Doubles("time_step", {years - 1}, {1})[0], 40);
  }
  // Both models have the same patches and 40 steps, so comparing the number of steps would not
  // tell them apart. Their years do: one ends in 2195, the other in 2039.
  request.files = {fiveYearly, yearly};
  request.out = folder + "mixed.nc";
  try {
    TNetcdfStudy::Write(settings, request, notes);
    ADD_FAILURE() << "a study of steps of 5 years and of 1 year was written";
  } catch (const TError& failure) {
    EXPECT_THAT(failure.what(), ::testing::HasSubstr("2000 to 2195 in steps of 5 years"));
    EXPECT_THAT(failure.what(), ::testing::HasSubstr("must share their years"));
  }
}

// The last argument is polled and here asks to stop at once. An interruption is reported by
// returning false, not by an exception, and the output must not exist afterwards.
TEST(TNetcdfStudyTest, AnInterruptedStudyWritesNothing) {
  const std::string folder = StudyFolder();
  const std::string marsh = Copy(kExamples + "marsh-run.mp", folder + "marsh.mp");
  TNetcdfRequest request;
  request.files = {marsh, marsh, marsh};
  request.out = folder + "study.nc";
  std::ostringstream notes;
  EXPECT_FALSE(TNetcdfStudy::Write(TRangeSettings(), request, notes, [] { return true; }));
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"marsh.mp"}));
}

#endif

// Stands outside the NetCDF condition, so it also runs in a build without that support. The
// refusals are expected in both builds, which means bad arguments must be reported ahead of
// missing support.
TEST(TNetcdfStudyTest, TheCommandLineTakesOnlyWhatAStudyUses) {
  const std::string marsh = kExamples + "marsh-run.mp";
  const std::string out = testmodels::TempPath(".nc");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--netcdf", out, "--patches", marsh}, "does not take --patches"},
      {{"--netcdf", out, "--format", "json", marsh}, "does not take --format"},
      {{"--netcdf", out, "--across-files", marsh}, "does not take --across-files"},
      {{"--netcdf", out}, "--netcdf needs one or more model files"},
      {{"--netcdf", "", marsh}, "--netcdf needs a file name"},
  };
  for (const Case& c : cases) {
    std::ostringstream stdout_, stderr_;
    EXPECT_EQ(RunTernwickRange(c.args, stdout_, stderr_), 1);
    EXPECT_NE(stderr_.str().find(c.message), std::string::npos) << stderr_.str();
    // A refused command must not create the output, and the run below relies on the path still
    // being free.
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  std::ostringstream stdout_, stderr_;
  const int status =
      RunTernwickRange({"--netcdf", out, "--start-year", "1990", marsh, marsh}, stdout_, stderr_);
  // Without NetCDF support a valid command must still fail with a clear message; the rest of the
  // test needs a written file and is skipped.
  if (!TNetcdfStudy::Available()) {
    EXPECT_EQ(status, 1);
    EXPECT_NE(stderr_.str().find("no NetCDF support"), std::string::npos) << stderr_.str();
    GTEST_SKIP() << "this build has no NetCDF support";
  }
  EXPECT_EQ(status, 0) << stderr_.str();
  // The study goes to its file alone, so standard output stays empty. The same model given twice
  // is accepted.
  EXPECT_EQ(stdout_.str(), "");
  EXPECT_TRUE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace ternwick
