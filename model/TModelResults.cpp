/*
 * Answers questions about a run's results that need more than a stored field. Text kept as the
 * file wrote it is read only when asked for, so each call reads the fields as they stand and
 * changes none of them. Text that doesn't fit gives an empty result or 0, not an exception.
 */
#include "model/TModelResults.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "model/TNumberTools.h"

namespace ternwick {

void TModelResults::Series::Add(double meanValue, double sdValue, double minValue,
                                double maxValue) {
  // The four columns must grow together, because Size() looks at the means alone.
  mean.push_back(meanValue);
  sd.push_back(sdValue);
  min.push_back(minValue);
  max.push_back(maxValue);
}

double TModelResults::SdOfMinimumAbundance() const { return TSummaryTools::SampleSd(minimum); }

long TModelResults::ReplicationCount() const {
  // Text such as "nan" or ".5" passes the check but still gives 0, as ParseLong takes leading
  // digits only. A count too large for a long comes back as the largest long.
  return TNumberTools::StartsWithNumber(replications) ? TNumberTools::ParseLong(replications) : 0;
}

long TModelResults::StageAverageStep(long line) const {
  const long lines = stageAverages.steps;
  if (line < 0 || line >= lines) return 0;
  if (lines == timeSteps) return line + 1;
  if (timeSteps > 50 && lines == timeSteps / 2) return 2 * (line + 1);
  return 0;
}

namespace {

// Reads 1 to `most` digits at `at`; false when there is none.
bool ReadNumber(std::string_view text, size_t& at, int most, int& value) {
  value = 0;
  int count = 0;
  while (at < text.size() && count < most && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + (text[at++] - '0');
    ++count;
  }
  // A digit left over fails the read, so "123" with `most` 2 is refused rather than split into 12
  // and 3.
  return count > 0 && !(at < text.size() && text[at] >= '0' && text[at] <= '9');
}

bool Expect(std::string_view text, size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

int DaysIn(int month, int year) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month indexes the table, so it must already be known to be 1 to 12.
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::string TModelResults::SimulatedAtIso() const {
  // Trailing blanks go first because AM or PM must match the whole remainder.
  std::string_view text = simulatedAt;
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (!ReadNumber(text, at, 2, month) || !Expect(text, at, '/') || !ReadNumber(text, at, 2, day) ||
      !Expect(text, at, '/') || !ReadNumber(text, at, 4, year) || year < 1000) {
    return "";
  }
  if (at >= text.size() || (text[at] != ' ' && text[at] != '\t')) return "";
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if (!ReadNumber(text, at, 2, hour) || !Expect(text, at, ':') ||
      !ReadNumber(text, at, 2, minute)) {
    return "";
  }
  if (at < text.size() && text[at] == ':' && !(++at, ReadNumber(text, at, 2, second))) return "";
  while (at < text.size() && text[at] == ' ') ++at;
  if (at < text.size()) {
    // A 12-hour clock: 12 AM is midnight, 12 PM noon.
    const std::string_view rest = text.substr(at);
    const bool am = rest == "AM" || rest == "am";
    const bool pm = rest == "PM" || rest == "pm";
    if ((!am && !pm) || hour < 1 || hour > 12) return "";
    // So 12 AM gives 0, 12 PM gives 12 and 8 PM gives 20.
    hour = hour % 12 + (pm ? 12 : 0);
  }
  // The month's range is tested before DaysIn uses it.
  if (month < 1 || month > 12 || day < 1 || day > DaysIn(month, year) || hour > 23 || minute > 59 ||
      second > 59) {
    return "";
  }
  std::string iso;
  auto append = [&iso](int value, int width, char after) {
    std::string digits = std::to_string(value);
    iso.append(static_cast<size_t>(std::max(0, width - static_cast<int>(digits.size()))), '0');
    iso += digits;
    if (after != 0) iso += after;
  };
  append(year, 4, '-');
  append(month, 2, '-');
  append(day, 2, 'T');
  append(hour, 2, ':');
  append(minute, 2, ':');
  append(second, 2, 0);
  return iso;
}

std::string_view TModelResults::Setting(size_t line) const {
  // Testing for less than 7 first keeps the unsigned subtraction from wrapping round.
  if (line < 7 || line - 7 >= settingLines.size()) return std::string_view();
  const std::string_view text = settingLines[line - 7];
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return std::string_view();
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace ternwick
