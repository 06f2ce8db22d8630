#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/TPatchLine.h"

using namespace ternwick;

namespace {

TEST(TPatchLineTest, FieldsByPositionWithTheRestInTheLast) {
  std::string line = "Frog A, 1.5 ,2,,CE";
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
  const Case cases[] = {{"12", 12, -1},    {"0.25", 0.25, -1}, {"", NAN, -1},
                        {"x12", NAN, -1},  {"1,5", NAN, -1},   {"TRUE", NAN, 1},
                        {"false", NAN, 0}, {"T", NAN, -1},     {"-3e2", -300, -1}};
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

}  // namespace
