#pragma once

#include <string>
#include <string_view>

namespace ternwick {

// Conversions between numbers and the text of model files and tables. Text to number
// follows the C library's atof/atol rules (leading white space skipped, the longest
// numeric prefix taken, 0 for text that does not start with a number, never an error).
// Number to text is the table format shared by every tool. Nothing here depends on the
// C or C++ locale.
class TNumberTools {
 public:
  // Longest text FormatDouble writes.
  static constexpr int kMaxDoubleChars = 32;

  // The number at the start of `text`, read as atof reads it: decimal and hexadecimal
  // forms, "inf" and "nan"; a value beyond the range of double gives an infinity, one
  // too small for it gives zero.
  static double ParseDouble(std::string_view text);

  // When `text` (after white space and a sign) is a plain decimal of at most 15 digits
  // without an exponent ("523.4", "-12", ".5"), sets `digits` and `scale` so that the
  // number ParseDouble gives is exactly digits / 10^scale, and returns true. Returns
  // false for any other text. Model files hold such numbers, which lets them be kept
  // in few bytes.
  static bool ParseShortDecimal(std::string_view text, long& digits, int& scale);

  // digits / 10^scale as ParseDouble reads the decimal (scale 0 to 15, |digits| below
  // 10^15): the correctly rounded quotient. Inline: readers call it for most numbers.
  static double DecimalValue(long digits, int scale) {
    const double magnitude = static_cast<double>(digits < 0 ? -digits : digits);
    const double value = scale == 0 ? magnitude : magnitude / kPowersOfTen[scale];
    return digits < 0 ? -value : value;
  }

  // The plain decimal at [p, end): digits with at most one point between or after them,
  // at most 15 digits, no sign and no exponent ("523.4", ".5", "12", "7."). Sets its
  // digits and how many of them follow the point, and returns where it stops (`end` when
  // the whole text is one); null when it has no digit or more than 15. The one reader of
  // the common number of model files, inline for the readers' inner loops.
  static const char* ScanPlainDecimal(const char* p, const char* end, unsigned long& digits,
                                      int& fraction) {
    digits = 0;
    fraction = 0;
    int count = 0;
    for (; p != end && *p >= '0' && *p <= '9'; ++p, ++count) {
      digits = digits * 10 + static_cast<unsigned long>(*p - '0');
    }
    if (p != end && *p == '.') {
      for (++p; p != end && *p >= '0' && *p <= '9'; ++p, ++count, ++fraction) {
        digits = digits * 10 + static_cast<unsigned long>(*p - '0');
      }
    }
    return count == 0 || count > 15 ? nullptr : p;
  }

  // 10^0 to 10^15, each exact.
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

  // True when the whole of `word` is one number as strtod reads it: optional leading
  // white space, then a numeral ParseDouble reads ("12", "0.0", "-0", "1.5e3", "inf")
  // with nothing left over. False for an empty word, "54x.8", "547,8" or "1\r2".
  static bool IsWholeNumber(std::string_view word);

  // True when `text` begins with a number as atof reads it: white space, a sign, then a
  // digit, a point and a digit, "inf" or "nan" (any case).
  static bool StartsWithNumber(std::string_view text);

  // The integer at the start of `text`, read as atol reads it. A value beyond the
  // range of `long` saturates at its limit and sets `*outOfRange` (when given) to true.
  static long ParseLong(std::string_view text, bool* outOfRange = nullptr);

  // Writes `value` at `out` and returns the end of what it wrote (at most
  // kMaxDoubleChars characters, no terminator). The text is the standard stream's
  // default form (general notation, 6 significant digits, fixed when the decimal
  // exponent lies from -4 to below the precision) whenever that reads back as exactly
  // the same double; otherwise the precision grows to the fewest digits that do.
  static char* FormatDouble(double value, char* out);

  // The same into the buffer [out, end); returns the end of what it wrote. Throws
  // std::invalid_argument when the text does not fit.
  static char* FormatDouble(double value, char* out, char* end) {
    return end - out >= kMaxDoubleChars ? FormatDouble(value, out)
                                        : FormatIntoSmallBuffer(value, out, end);
  }

  static std::string DoubleToString(double value);

  // Writes `value` at `out` as the shortest text that reads back as exactly the same
  // double, and returns the end of what it wrote (at most kMaxDoubleChars characters).
  // Plain decimal notation when the decimal exponent lies from -5 to 15 ("1762330",
  // "0.00001", "-2.5"), scientific otherwise ("1e-06", "8.881784197001252e-16",
  // "1.5e+16"). Non-finite values give "inf", "-inf" and "nan". The range tables'
  // format.
  static char* FormatShortest(double value, char* out);
  static std::string ShortestToString(double value);

  // `value` with exactly `decimals` digits after the point (0 to 17), rounded to
  // nearest, for pictures and labels: "3.14", "-0.50", "12". Non-finite values give
  // "inf", "-inf" and "nan". Like every number this project writes, it ignores the
  // locale: the point is always ".".
  static std::string FixedToString(double value, int decimals);

  // Appends `value` in decimal.
  static char* FormatLong(long value, char* out);

  // Appends `value` to `text` as FormatDouble writes it (Ternwick's year table).
  static void AppendDouble(std::string& text, double value);

  // Appends `value` to `text` as FormatShortest writes it (the range tables).
  static void AppendShortest(std::string& text, double value);

 private:
  static char* FormatIntoSmallBuffer(double value, char* out, char* end);
};

}  // namespace ternwick
