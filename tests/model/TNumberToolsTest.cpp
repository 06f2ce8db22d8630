/*
 * Checks how TNumberTools reads and writes numbers, with the C library as the reference. Parsing
 * is compared with strtod on chosen texts and on random ones; writing is compared with tables of
 * expected text, with printf forms, and by reading the text back. Two written forms are told
 * apart: DoubleToString starts from the six digits of a default stream, while ShortestToString
 * uses the fewest digits and its own limits for scientific notation. The random tests have fixed
 * seeds, so a failure comes back on the next run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include "model/TNumberTools.h"

using namespace ternwick;

namespace {

// The C library's reading of the same text, the reference for ParseDouble.
double Atof(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// EXPECT_EQ takes 0 and -0 as equal and NaN as unequal to itself, so NaN has its own branch and
// the sign bit is compared separately in both.
void ExpectSameDouble(double got, double want, const std::string& text) {
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << text;
    EXPECT_EQ(std::signbit(got), std::signbit(want)) << text;
  } else {
    EXPECT_EQ(got, want) << text;
    EXPECT_EQ(std::signbit(got), std::signbit(want)) << text;
  }
}

TEST(TNumberToolsTest, ParseDoubleReadsAsAtofDoes) {
  // strtod reads the longest beginning that forms a number: "1e+" gives 1, "0x" gives 0 and "abc"
  // gives 0. Values too large become infinite, and values too small become a zero that keeps its
  // sign.
  const char* cases[] = {
      "10.0",
      " \t2.5 km",
      "-3",
      "+4",
      "abc",
      "",
      "1990xyz",
      ".5",
      "5.",
      ".",
      "-",
      "+-5",
      "--5",
      "1e5",
      "1e",
      "1e+",
      "2E-3x",
      "nan",
      "-nan",
      "inf",
      "-Infinity",
      "INF",
      "-0",
      "0x1A",
      "0x",
      "0x.8p1",
      "-0xg",
      "0x1p-3",
      "0x4P+-6",
      "-0x1.8p1e",
      "1e400",
      "-1e400",
      "1e-400",
      "-1e-400",
      "4.9e-324",
      "2.5e-320",
      "1.7976931348623157e308",
      "1.8e308",
      "0.000000000001e-320",
      "123456789012345678901234567890",
      "10000000000000000000000000000000000000000e-30",
      "\v\f\r\n7",
      "1,5",
      "  ",
  };
  for (const char* text : cases) {
    ExpectSameDouble(TNumberTools::ParseDouble(text), Atof(text), text);
  }
}

TEST(TNumberToolsTest, ParseDoubleMatchesAtofOnRandomDecimals) {
  std::mt19937_64 random(7);
  const char alphabet[] = "0123456789.-+eE x";
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    const int length = static_cast<int>(random() % 22);
    for (int j = 0; j < length; ++j) {
      // Mostly digits and one point, now and then anything from the alphabet.
      const uint64_t pick = random() % 10;
      // The - 1 leaves out the null that ends the alphabet; inside the text it would end strtod's
      // reading early, while the string itself goes on.
      text += pick < 7 ? static_cast<char>('0' + random() % 10)
                       : (pick < 9 ? '.' : alphabet[random() % (sizeof alphabet - 1)]);
    }
    ExpectSameDouble(TNumberTools::ParseDouble(text), Atof(text), text);
    // EXPECT does not end the test, so without this return one fault could be reported up to
    // 200000 times.
    if (HasFailure()) return;
  }
}

TEST(TNumberToolsTest, ParseDoubleStopsAtTheEndOfItsView) {
  const std::string text = "12345";
  // The digits "345" follow the view directly in memory, so a reader that looked for a null or a
  // non-digit instead of the view's end would return 12345.
  EXPECT_EQ(TNumberTools::ParseDouble(std::string_view(text).substr(0, 2)), 12.0);
}

TEST(TNumberToolsTest, ParseLongReadsAsAtolAndReportsOverflow) {
  struct Case {
    const char* text;
    long want;
    bool outOfRange;
  };
  // The texts at the limits below assume a long of 64 bits, whose largest value is
  // 9223372036854775807.
  const long max = std::numeric_limits<long>::max();
  const long min = std::numeric_limits<long>::min();
  const Case cases[] = {
      {"2000", 2000, false},
      {"  -15x", -15, false},
      {"+7", 7, false},
      {"abc", 0, false},
      {"1990xyz", 1990, false},
      {"12.9", 12, false},
      {"9223372036854775807", max, false},
      {"-9223372036854775808", min, false},
      {"9223372036854775808", max, true},
      {"-9223372036854775809", min, true},
      {"99999999999999999999999", max, true},
  };
  for (const Case& c : cases) {
    // The flag starts as the opposite of what is expected, so a call that leaves it untouched
    // fails whether or not the number overflows.
    bool outOfRange = !c.outOfRange;
    EXPECT_EQ(TNumberTools::ParseLong(c.text, &outOfRange), c.want) << c.text;
    EXPECT_EQ(outOfRange, c.outOfRange) << c.text;
  }
}

TEST(TNumberToolsTest, FormatsLikeTheDefaultStreamWhenThatIsExact) {
  struct Case {
    double value;
    const char* want;
  };
  // Six significant digits are kept when they read back exactly, so 1e6 is "1e+06", while 1234567
  // needs a seventh digit and becomes "1234567". Subnormal doubles have little precision, so six
  // digits are enough for 1e-320 too.
  const Case cases[] = {
      {10, "10"},
      {3.5, "3.5"},
      {0, "0"},
      {-0.0, "-0"},
      {1e-05, "1e-05"},
      {0.0001, "0.0001"},
      {100000, "100000"},
      {1e6, "1e+06"},
      {1.5e300, "1.5e+300"},
      {-2.25, "-2.25"},
      {1234567, "1234567"},
      {4123456.7, "4123456.7"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e21, "1e+21"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::nan(""), "nan"},
      {1e-320, "9.99989e-321"},
      {5e-324, "4.94066e-324"},
      // Powers of two whose shortest digits are not the correctly rounded ones.
      {std::ldexp(1.0, 89), "6.1897001964269014e+26"},
      {std::ldexp(1.0, -44), "5.6843418860808015e-14"},
      {std::ldexp(1.0, 1023), "8.98846567431158e+307"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TNumberTools::DoubleToString(c.value), c.want) << c.want;
  }
}

TEST(TNumberToolsTest, FormatIntoABoundedBufferAndFixedDecimals) {
  char room[8];
  char* end = TNumberTools::FormatDouble(3.5, room, room + sizeof room);
  // The text is taken from the start of the buffer to the returned end, so no terminating null is
  // needed.
  EXPECT_EQ(std::string(room, end), "3.5");
  EXPECT_THROW(TNumberTools::FormatDouble(0.1 + 0.2, room, room + sizeof room),
               std::invalid_argument);  // 19 characters do not fit in 8
  struct Case {
    double value;
    int decimals;
    const char* want;
  };
  // 2.5 with no decimals lies halfway between 2 and 3 and goes to the even one.
  const Case cases[] = {{3.14159, 2, "3.14"},
                        {-0.5, 2, "-0.50"},
                        {12, 0, "12"},
                        {2.5, 0, "2"},
                        {1e20, 1, "100000000000000000000.0"},
                        {NAN, 2, "nan"},
                        {-INFINITY, 2, "-inf"}};
  for (const Case& c : cases) EXPECT_EQ(TNumberTools::FixedToString(c.value, c.decimals), c.want);
}

// The reference: printf's %.6g when it reads back exactly, otherwise %.Ng with the
// smallest N that does.
std::string Reference(double value) {
  char buffer[64];
  // %g drops trailing zeros, so 3.5 is "3.5" already at precision 6. Seventeen digits identify any
  // finite double, so the last pass is exact when no earlier one was: 0.1 + 0.2 prints as 0.3 at
  // first and needs all 17.
  for (int precision = 6; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  return buffer;
}

TEST(TNumberToolsTest, FormatMatchesTheShortestExactPrintfForm) {
  std::mt19937_64 random(20261216);
  std::uniform_int_distribution<int> exponent(-330, 330);
  std::uniform_int_distribution<int> digits(1, 17);
  for (int i = 0; i < 200000; ++i) {
    double value;
    switch (i % 3) {
      case 0: {  // any bit pattern
        const uint64_t bits = random();
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) continue;
        // Here i is a multiple of 15, so i % 60 is 0, 15, 30 or 45, and the value is moved to
        // about 2^-1074, 2^-1059, 2^-1044 or 2^-1029. These are all below 2^-1022, the smallest
        // normal double, a range that random bits seldom reach.
        if (i % 5 == 0) value = std::ldexp(value, -1074 - std::ilogb(value) + i % 60);
        break;
      }
      case 1: {  // short decimals, as model files hold them
        const long mantissa = static_cast<long>(random() % 100000000);
        // The remainder keeps the sign of its left side, so the power of ten runs from -11 to 11.
        value = static_cast<double>(mantissa) * std::pow(10.0, exponent(random) % 12);
        break;
      }
      default: {
        char text[64];
        // %e writes one digit before the point, so a precision of digits - 1 gives 1 to 17
        // significant digits.
        std::snprintf(text, sizeof text, "%.*e", digits(random) - 1,
                      std::ldexp(static_cast<double>(random() % 1000000 + 1), exponent(random)));
        value = std::strtod(text, nullptr);
        if (!std::isfinite(value)) continue;
      }
    }
    ASSERT_EQ(TNumberTools::DoubleToString(value), Reference(value)) << i;
  }
}

TEST(TNumberToolsTest, ShortestFormIsPlainFromExponentMinusFiveToFifteen) {
  struct Case {
    double value;
    const char* want;
  };
  // The same value can differ from its DoubleToString form: 1e-05 is "0.00001" here, and 2^-44
  // takes 16 digits instead of 17. The pairs 1e-05 and 1e-06, and 9.5e15 and 1e16, stand on either
  // side of the change to scientific notation.
  const Case cases[] = {
      {1762330, "1762330"},  // not 1.76233e+06, as the default stream writes it
      {0, "0"},
      {-0.0, "-0"},
      {3.5, "3.5"},
      {-2.25, "-2.25"},
      {1e-05, "0.00001"},
      {1.25e-05, "0.0000125"},
      {1e-06, "1e-06"},
      {0.1 + 0.2, "0.30000000000000004"},
      {4123456.7, "4123456.7"},
      {1e15, "1000000000000000"},
      {9.5e15, "9500000000000000"},
      {1e16, "1e+16"},
      {1.5e300, "1.5e+300"},
      {8.881784197001252e-16, "8.881784197001252e-16"},
      {113046.6133745, "113046.6133745"},
      {std::ldexp(1.0, -44), "5.684341886080802e-14"},  // shortest, not correctly rounded
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {std::nan(""), "nan"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TNumberTools::ShortestToString(c.value), c.want) << c.want;
  }
}

// Every double reads back exactly from its shortest form, with no more significant
// digits than printf needs, and in scientific notation exactly outside 1e-5 to 1e16.
TEST(TNumberToolsTest, ShortestFormReadsBackWithTheFewestDigits) {
  std::mt19937_64 random(20261217);
  for (int i = 0; i < 100000; ++i) {
    double value;
    const uint64_t bits = random();
    std::memcpy(&value, &bits, sizeof value);
    // Zero has no significant digit for the count below to start from.
    if (!std::isfinite(value) || value == 0) continue;
    int exponent = 0;
    // Random bits mostly give extreme exponents. Every second value therefore keeps only its
    // fraction, between 0.5 and 1 in size, scaled by 2^-30 to 2^48, which brings it near or into
    // the plain range.
    if (i % 2 == 0) value = std::ldexp(std::frexp(value, &exponent), i % 80 - 30);
    const std::string text = TNumberTools::ShortestToString(value);
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    int fewest = 1;
    char buffer[64];
    for (; fewest < 17; ++fewest) {
      std::snprintf(buffer, sizeof buffer, "%.*e", fewest - 1, value);
      if (std::strtod(buffer, nullptr) == value) break;
    }
    const std::string mantissa = text.substr(0, text.find('e'));
    const size_t first = mantissa.find_first_not_of("-0.");
    // Trailing zeros of a text without a point only hold places: "1762330" counts as six digits.
    // Leading zeros are skipped by the search above, so "0.0000125" counts as three.
    const size_t last = mantissa.find('.') == std::string::npos ? mantissa.find_last_not_of('0')
                                                                : mantissa.size() - 1;
    int significant = 0;
    for (size_t k = first; k <= last && k < mantissa.size(); ++k) significant += mantissa[k] != '.';
    EXPECT_LE(significant, fewest) << text;
    const double magnitude = std::abs(value);
    const bool plain = magnitude >= 1e-5 && magnitude < 1e16;
    EXPECT_EQ(text.find('e') == std::string::npos, plain) << text;
  }
}

}  // namespace

// "Whole" means that the entire text is one number, not that the number is an integer: "1.5e3" and
// "nan" pass. A blank may come before the number but not after it, and a value too large for a
// long is accepted.
TEST(TNumberToolsTest, IsWholeNumberRefusesAnythingLeftOver) {
  for (const char* whole : {"12", "0.0", "-0", "+3.", ".5", "1.5e3", "1E-7", "inf", "nan", "0x1p3",
                            "1234567890123456789012", " 7"}) {
    EXPECT_TRUE(TNumberTools::IsWholeNumber(whole)) << whole;
  }
  for (std::string_view junk : {"", "-", ".", "54x.8", "547,8", "1\r23.4", "x6.521", "1.2.3", "1e",
                                "7 ", "0x", "--1", "12%"}) {
    EXPECT_FALSE(TNumberTools::IsWholeNumber(junk)) << junk;
  }
  // The null is part of this view of two characters, so a check that stopped at it would wrongly
  // see just "5".
  EXPECT_FALSE(TNumberTools::IsWholeNumber(std::string_view("5\0", 2)));
}
