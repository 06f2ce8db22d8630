#include "model/TNumberTools.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace ternwick {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// For a decimal numeral that from_chars found out of range: true when its magnitude is
// too large (overflow), false when too small (underflow). Reads digits, point and
// exponent.
bool NumeralOverflows(const char* p, const char* end) {
  auto isDigit = IsDigit;
  const char expMark = 'e';
  const long digitWeight = 1;
  long magnitude = 0;  // position of the leading significant digit, in exponent units
  bool seenSignificant = false;
  long leadingFractionZeros = 0;
  while (p != end && isDigit(*p)) {
    if (*p != '0' || seenSignificant) {
      seenSignificant = true;
      if (magnitude < 1000000) magnitude += digitWeight;
    }
    ++p;
  }
  if (p != end && *p == '.') {
    ++p;
    while (p != end && isDigit(*p)) {
      if (!seenSignificant) {
        if (*p != '0') {
          seenSignificant = true;
        } else if (leadingFractionZeros < 1000000) {
          ++leadingFractionZeros;
        }
      }
      ++p;
    }
  }
  if (magnitude == 0) magnitude = -leadingFractionZeros * digitWeight;
  long exponent = 0;
  if (p != end && (*p | 0x20) == expMark) {
    ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    while (p != end && IsDigit(*p)) {
      if (exponent < 100000000) exponent = exponent * 10 + (*p - '0');
      ++p;
    }
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent > 0;
}

// A hexadecimal numeral at `p` (which starts with "0x"), read by the C library in the
// "C" locale: the rare path, where the C library is the reference.
double ParseHex(const char* p, const char* end, bool negative) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t());
  const std::string numeral(p, end);
  const double value = strtod_l(numeral.c_str(), nullptr, cLocale);
  return negative ? -value : value;
}

constexpr const double* kPowersOfTen = TNumberTools::kPowersOfTen;

// A plain decimal at p (ScanPlainDecimal) that ends the number: nothing after it, or
// anything but an exponent or a hexadecimal mark. Returns false for anything else.
inline bool ReadDecimalDigits(const char* p, const char* end, unsigned long& digits,
                              int& fraction) {
  const char* stop = TNumberTools::ScanPlainDecimal(p, end, digits, fraction);
  return stop != nullptr && (stop == end || ((*stop | 0x20) != 'e' && (*stop | 0x20) != 'x'));
}

// The same as a double: digits / 10^k is a correctly rounded quotient of two exact
// doubles, so it is exactly what a full conversion gives.
bool ReadShortDecimal(const char* p, const char* end, double& value) {
  unsigned long digits = 0;
  int fraction = 0;
  if (!ReadDecimalDigits(p, end, digits, fraction)) return false;
  value = static_cast<double>(digits) / kPowersOfTen[fraction];
  return true;
}

// Writes `value`, 1e-3 <= value < 1e6, as a decimal with at most six fraction digits
// when such a decimal reads back as exactly `value`; returns null otherwise.
char* FormatShortDecimal(double value, char* out) {
  for (int k = 1; k <= 6; ++k) {
    const double scaled = std::nearbyint(value * kPowersOfTen[k]);
    if (scaled / kPowersOfTen[k] != value) continue;
    const auto digits = static_cast<unsigned long>(scaled);
    const auto unit = static_cast<unsigned long>(kPowersOfTen[k]);
    out = std::to_chars(out, out + 8, digits / unit).ptr;
    *out++ = '.';
    unsigned long rest = digits % unit;
    for (int i = k - 1; i >= 0; --i) {
      out[i] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
    return out + k;
  }
  return nullptr;
}

// The significant digits of a number in scientific notation, without sign or point,
// and its decimal exponent.
struct Digits {
  bool negative = false;
  char digits[20] = {};
  int count = 0;
  long exponent = 0;
};

// Reads to_chars' scientific text [text, end): "-1.2345e+06".
Digits ReadScientific(const char* text, const char* end) {
  Digits d;
  d.negative = *text == '-';
  const char* s = text + d.negative;
  for (; *s != 'e'; ++s) {
    if (*s != '.') d.digits[d.count++] = *s;
  }
  std::from_chars(s + 1 + (s[1] == '+'), end, d.exponent);
  return d;
}

// The shortest digits that read back as exactly `value` (finite).
Digits ShortestDigits(double value) {
  char sci[TNumberTools::kMaxDoubleChars];
  const char* end = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
  return ReadScientific(sci, end);
}

// Writes `d` in plain decimals or in scientific notation with an exponent of at least
// two digits ("1.5e+16", "1e-06").
char* WriteDigits(const Digits& d, bool plain, char* out) {
  if (d.negative) *out++ = '-';
  if (plain && d.exponent >= 0) {
    const int whole = static_cast<int>(d.exponent) + 1;
    for (int i = 0; i < whole; ++i) *out++ = i < d.count ? d.digits[i] : '0';
    if (d.count > whole) {
      *out++ = '.';
      for (int i = whole; i < d.count; ++i) *out++ = d.digits[i];
    }
    return out;
  }
  if (plain) {
    *out++ = '0';
    *out++ = '.';
    for (long i = 0; i < -d.exponent - 1; ++i) *out++ = '0';
    for (int i = 0; i < d.count; ++i) *out++ = d.digits[i];
    return out;
  }
  *out++ = d.digits[0];
  if (d.count > 1) {
    *out++ = '.';
    for (int i = 1; i < d.count; ++i) *out++ = d.digits[i];
  }
  *out++ = 'e';
  *out++ = d.exponent < 0 ? '-' : '+';
  const long exponentDigits = d.exponent < 0 ? -d.exponent : d.exponent;
  if (exponentDigits < 10) *out++ = '0';
  return std::to_chars(out, out + 4, exponentDigits).ptr;
}

// The forms both number formats share: whole numbers below `wholeLimit` in magnitude as
// themselves, non-finite values as "inf", "-inf" and "nan", and short decimals from
// 0.001 to below 1e6 in plain form. Returns nullptr for any other value.
char* FormatPlainly(double value, double wholeLimit, char* out) {
  if (value > -wholeLimit && value < wholeLimit &&
      value == static_cast<double>(static_cast<long>(value)) &&
      !(value == 0.0 && std::signbit(value))) {
    return TNumberTools::FormatLong(static_cast<long>(value), out);
  }
  if (!std::isfinite(value)) {
    return std::to_chars(out, out + TNumberTools::kMaxDoubleChars, value).ptr;
  }
  const double magnitude = std::abs(value);
  if (magnitude >= 1e-3 && magnitude < 1e6) {
    if (value < 0) *out++ = '-';
    if (char* end = FormatShortDecimal(magnitude, out)) return end;
  }
  return nullptr;
}

}  // namespace

double TNumberTools::ParseDouble(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p != end && IsSpace(*p)) ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p == end || *p == '+' || *p == '-') return 0.0;

  double value = 0.0;
  if (ReadShortDecimal(p, end, value)) return negative ? -value : value;
  if (end - p >= 2 && p[0] == '0' && (p[1] | 0x20) == 'x') return ParseHex(p, end, negative);
  const auto result = std::from_chars(p, end, value, std::chars_format::general);
  if (result.ec == std::errc::invalid_argument) return 0.0;
  if (result.ec == std::errc::result_out_of_range) {
    value = NumeralOverflows(p, result.ptr) ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

bool TNumberTools::ParseShortDecimal(std::string_view text, long& digits, int& scale) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p != end && IsSpace(*p)) ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  unsigned long magnitude = 0;
  int fraction = 0;
  if (!ReadDecimalDigits(p, end, magnitude, fraction)) return false;
  if (negative && magnitude == 0) return false;  // -0 keeps its sign only as a double
  digits = negative ? -static_cast<long>(magnitude) : static_cast<long>(magnitude);
  scale = fraction;
  return true;
}

bool TNumberTools::StartsWithNumber(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p != end && IsSpace(*p)) ++p;
  if (p != end && (*p == '+' || *p == '-')) ++p;
  if (p == end) return false;
  if (IsDigit(*p)) return true;
  if (*p == '.') return p + 1 != end && IsDigit(p[1]);
  const std::string_view rest(p, static_cast<size_t>(end - p));
  auto startsWith = [&rest](const char* word) {
    if (rest.size() < 3) return false;
    for (size_t i = 0; i < 3; ++i) {
      if ((rest[i] | 0x20) != word[i]) return false;
    }
    return true;
  };
  return startsWith("inf") || startsWith("nan");
}

bool TNumberTools::IsWholeNumber(std::string_view word) {
  const char* p = word.data();
  const char* end = p + word.size();
  while (p != end && IsSpace(*p)) ++p;
  if (p != end && (*p == '+' || *p == '-')) ++p;
  if (p == end || *p == '+' || *p == '-') return false;
  if (end - p >= 2 && p[0] == '0' && (p[1] | 0x20) == 'x') {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t());
    const std::string numeral(p, end);
    char* stop = nullptr;
    strtod_l(numeral.c_str(), &stop, cLocale);
    return stop == numeral.c_str() + numeral.size() && numeral.find('\0') == std::string::npos;
  }
  double value = 0;
  const auto result = std::from_chars(p, end, value, std::chars_format::general);
  return result.ec != std::errc::invalid_argument && result.ptr == end;
}

long TNumberTools::ParseLong(std::string_view text, bool* outOfRange) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p != end && IsSpace(*p)) ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const unsigned long limit = negative
                                  ? static_cast<unsigned long>(std::numeric_limits<long>::max()) + 1
                                  : static_cast<unsigned long>(std::numeric_limits<long>::max());
  unsigned long magnitude = 0;
  bool overflow = false;
  for (; p != end && IsDigit(*p); ++p) {
    const unsigned long digit = static_cast<unsigned long>(*p - '0');
    if (overflow || magnitude > (limit - digit) / 10) {
      overflow = true;
      continue;
    }
    magnitude = magnitude * 10 + digit;
  }
  if (outOfRange != nullptr) *outOfRange = overflow;
  if (overflow) {
    return negative ? std::numeric_limits<long>::min() : std::numeric_limits<long>::max();
  }
  if (!negative) return static_cast<long>(magnitude);
  return magnitude == limit ? std::numeric_limits<long>::min() : -static_cast<long>(magnitude);
}

char* TNumberTools::FormatLong(long value, char* out) {
  return std::to_chars(out, out + kMaxDoubleChars, value).ptr;
}

char* TNumberTools::FormatDouble(double value, char* out) {
  if (char* end = FormatPlainly(value, 1e6, out)) return end;
  if (std::abs(value) < std::numeric_limits<double>::min()) {
    // Subnormal numbers carry too few bits for the shortest digits to tell the
    // six-digit form; try the precisions one by one.
    for (int precision = 6;; ++precision) {
      char* end =
          std::to_chars(out, out + kMaxDoubleChars, value, std::chars_format::general, precision)
              .ptr;
      double back = 0;
      std::from_chars(out, end, back);
      if (back == value || precision == 17) return end;
    }
  }
  Digits d = ShortestDigits(value);
  if (d.count >= 16) {
    // The shortest digits are not always the correctly rounded ones (at a power of two
    // the gap below is half the gap above), and the table's rule is the correctly
    // rounded form of the smallest precision that reads back.
    for (int p = d.count; p <= 17; ++p) {
      char rounded[kMaxDoubleChars];
      const char* roundedEnd = std::to_chars(rounded, rounded + sizeof rounded, value,
                                             std::chars_format::scientific, p - 1)
                                   .ptr;
      double back = 0;
      std::from_chars(rounded, roundedEnd, back);
      if (back != value) continue;
      d = ReadScientific(rounded, roundedEnd);
      while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
      break;
    }
  }
  // Fewer than six shortest digits means the six-digit form reads back too.
  const int precision = d.count > 6 ? d.count : 6;
  return WriteDigits(d, d.exponent >= -4 && d.exponent < precision, out);
}

char* TNumberTools::FormatIntoSmallBuffer(double value, char* out, char* end) {
  char buffer[kMaxDoubleChars];
  char* stop = FormatDouble(value, buffer);
  if (stop - buffer > end - out) {
    throw std::invalid_argument("TNumberTools::FormatDouble: the buffer is too small");
  }
  return std::copy(buffer, stop, out);
}

std::string TNumberTools::FixedToString(double value, int decimals) {
  if (!std::isfinite(value)) return DoubleToString(value);
  decimals = std::min(std::max(decimals, 0), 17);
  char buffer[400];  // the largest double has 309 digits before the point
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

char* TNumberTools::FormatShortest(double value, char* out) {
  if (char* end = FormatPlainly(value, 1e15, out)) return end;
  const Digits d = ShortestDigits(value);
  return WriteDigits(d, d.exponent >= -5 && d.exponent <= 15, out);
}

std::string TNumberTools::ShortestToString(double value) {
  char buffer[kMaxDoubleChars];
  return std::string(buffer, FormatShortest(value, buffer));
}

std::string TNumberTools::DoubleToString(double value) {
  char buffer[kMaxDoubleChars];
  return std::string(buffer, FormatDouble(value, buffer));
}

void TNumberTools::AppendDouble(std::string& text, double value) {
  char buffer[kMaxDoubleChars];
  text.append(buffer, FormatDouble(value, buffer, buffer + sizeof buffer));
}

void TNumberTools::AppendShortest(std::string& text, double value) {
  char buffer[kMaxDoubleChars];
  text.append(buffer, FormatShortest(value, buffer));
}

}  // namespace ternwick
