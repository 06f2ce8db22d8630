/*
 * Checks how TPatchLine takes apart one comma-separated patch line and judges its fields. The
 * tests go from splitting by position, through reading a field as a number, a logical or the name
 * of a series file, to LayoutFault, which checks a complete line and describes what is wrong.
 * Positions count from 0 in the calls but from 1 in the fault messages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/TPatchLine.h"

using namespace ternwick;

namespace {

TEST(TPatchLineTest, FieldsByPositionWithTheRestInTheLast) {
  std::string line = "Frog A, 1.5 ,2,,CE";
  // The line starts with five fields, so the number k lands at index k - 1 and "27" at index 26.
  // What follows, commas included, belongs to index 27.
  for (int k = 6; k <= 27; ++k) line += "," + std::to_string(k);
  line += ",note, with a comma,";
  const std::vector<std::string_view> fields = TPatchLine::Fields(line);
  ASSERT_EQ(fields.size(), TPatchLine::kFields);
  EXPECT_EQ(fields[0], "Frog A");
  EXPECT_EQ(fields[1], "1.5");  // spaces around a field are dropped
  EXPECT_EQ(fields[3], "");
  EXPECT_EQ(fields[26], "27");
  EXPECT_EQ(fields[27], "note, with a comma,");
  EXPECT_EQ(TPatchLine::Field("A,1,2", 2), "2");
  EXPECT_EQ(TPatchLine::Field("A,1,2", 3), "");  // a short line has no such field
}

TEST(TPatchLineTest, NumbersAndLogicalsOrNothing) {
  struct Case {
    const char* field;
    double number;  // NaN: not a number
    int logical;
  };
  // A logical of -1 means neither true nor false; just the exact capitals TRUE and FALSE count.
  // "1,5" and "x12" are not numbers at all, rather than 1 and 0 as a prefix reading would give.
  const Case cases[] = {{"12", 12, -1},    {"0.25", 0.25, -1}, {"", NAN, -1},
                        {"x12", NAN, -1},  {"1,5", NAN, -1},   {"TRUE", NAN, 1},
                        {"FALSE", NAN, 0}, {"false", NAN, -1}, {"True", NAN, -1},
                        {"T", NAN, -1},    {"-3e2", -300, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const double number = TPatchLine::Number(c.field);
    if (std::isnan(c.number)) {
      EXPECT_TRUE(std::isnan(number));
    } else {
      EXPECT_EQ(number, c.number);
    }
    EXPECT_EQ(TPatchLine::Logical(c.field), c.logical);
  }
}

// A series field is a number or the name of a file of a yearly series, which may begin
// with a digit; only a whole field that reads as one number is a number.
TEST(TPatchLineTest, SeriesFieldsAreNumbersOrFileNames) {
  EXPECT_EQ(TPatchLine::SeriesFile("5percent_0001.pch"), "5percent_0001.pch");
  EXPECT_TRUE(std::isnan(TPatchLine::Number("5percent_0001.pch")));
  EXPECT_EQ(TPatchLine::SeriesFile("RUBRA6263.FCH"), "RUBRA6263.FCH");
  EXPECT_EQ(TPatchLine::SeriesFile("0.85"), "");
  EXPECT_EQ(TPatchLine::SeriesFile(""), "");
  std::string series;
  // Joining the names in index order pins both which fields may hold a series and where they stand
  // relative to each other.
  for (size_t k = 0; k < 27; ++k) {
    if (TPatchLine::IsSeriesField(k)) series += std::string(TPatchLine::FieldName(k)) + " ";
  }
  EXPECT_EQ(series,
            "k_change catastrophe1_multiplier catastrophe1_probability relative_fecundity "
            "relative_survival catastrophe2_multiplier catastrophe2_probability "
            "relative_dispersal relative_variability_fecundity relative_variability_survival ");
}

// Each field of a layout patch line has its kind, so a field lost or added shows.
TEST(TPatchLineTest, LayoutFaultsNameTheField) {
  // Exactly 27 fields, the fewest a line may have, so removing one without adding another already
  // fails on the count. Field 9 is empty, which is allowed.
  const std::string sound =
      "Pop 1,71.389,163.269,75,BH,1.94,150,15.0,,pop1.KCH,0,0.78,0.086,TRUE,stage matrix 1,1,"
      "0.80,0,1,0,sd matrix 1,0,3,0,1,1,0";
  struct Case {
    const char* name;
    std::string line;
    std::string fault;
  };
  const Case cases[] = {
      {"sound", sound, ""},
      {"with extra fields", sound + ",note, more", ""},
      {"series fields as files",
       [&] {
         std::string line = sound;
         // The eight characters ",1,0.80," cover fields 16 and 17; the second file name begins
         // with a digit and must still pass as a name.
         line.replace(line.find(",1,0.80,"), 8, ",rel.fch,5percent_0001.sch,");
         return line;
       }(),
       ""},
      {"a field lost", sound.substr(0, sound.rfind(',')),
       "has 26 fields where a patch line has at least 27 (a field lost?)"},
      {"a field lost early",
       [&] {
         std::string line = sound;
         line.erase(line.find(",BH"), 3);
         // The added ",0" brings the count back to 27, so the loss shows only because 1.94 has
         // moved into the place of the letters code.
         return line + ",0";
       }(),
       "holds \"1.94\" in field 5 (density_dependence), where a density-dependence code of "
       "letters belongs (a field lost or added?)"},
      {"a field added",
       [&] {
         std::string line = sound;
         // Extra fields at the end are allowed, so the count of 28 is no fault; the shift of TRUE
         // from field 14 to 15 is what shows.
         line.insert(line.find(",TRUE"), ",7");
         return line;
       }(),
       "holds \"7\" in field 14 (include_in_total), where TRUE or FALSE belongs (a field "
       "lost or added?)"},
      {"True is not TRUE",
       [&] {
         std::string line = sound;
         line.replace(line.find("TRUE"), 4, "True");
         return line;
       }(),
       "holds \"True\" in field 14 (include_in_total), where TRUE or FALSE belongs (a field "
       "lost or added?)"},
      {"nan for K",
       [&] {
         std::string line = sound;
         // The C library reads "nan" as a double, but a layout field must not accept it as a
         // number.
         line.replace(line.find(",150,"), 5, ",nan,");
         return line;
       }(),
       "holds \"nan\" in field 7 (carrying_capacity), where one number or nothing belongs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TPatchLine::LayoutFault(c.line), c.fault);
  }
}

TEST(TPatchLineTest, FiniteDecimalsOnly) {
  for (const char* word : {"12", "-0.5", "1.5e3", "0", "+3"}) {
    EXPECT_TRUE(TPatchLine::IsFiniteDecimal(word)) << word;
  }
  // strtod would read "0x10", "inf" and "nan", and turns "1e400" into infinity; none of them is a
  // finite decimal.
  for (const char* word : {"0x10", "inf", "nan", "1e400", "", "1,5", "2x"}) {
    EXPECT_FALSE(TPatchLine::IsFiniteDecimal(word)) << word;
  }
}

}  // namespace
