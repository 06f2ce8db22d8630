/*
 * Checks the values that options and function arguments give for the range tables and stores them
 * in the settings. A setter tests its value, throws TArgumentError with the caller's label in the
 * message when the value does not fit, and otherwise assigns the fields. Lists and numbers given
 * as text go through ParseNumbers or ParseNumber and then to the overload that takes numbers, so
 * both routes meet the same range checks. The setters write separate groups of fields, so
 * different ones may be called in whatever order; AooCell works out its default from the cell size
 * and unit only when asked.
 */
#include "tables/TRangeSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>

#include "model/TError.h"
#include "model/TNumberTools.h"
#include "model/TTextTools.h"

namespace ternwick {

namespace {

// A value given, as messages quote it: the shortest decimal, numbers joined by commas.
std::string Shown(double value) { return TNumberTools::ShortestToString(value); }
// The comma goes before each value but the first, so {0.05, 0.5} reads "0.05,0.5" and an empty
// list gives an empty text.
std::string Shown(const std::vector<double>& values) {
  std::string text;
  for (size_t k = 0; k < values.size(); ++k) text += (k > 0 ? "," : "") + Shown(values[k]);
  return text;
}

}  // namespace

template <typename Number>
Number TRangeSettings::ParseNumber(const std::string& label, const std::string& text) {
  Number value{};
  // std::from_chars takes a leading '-' but no '+', so a '+' is stepped over first: "+5" is read
  // from the '5'.
  const char* begin = text.data() + (!text.empty() && text[0] == '+');
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(begin, end, value);
  // from_chars reads "inf" and "nan" as valid doubles without an error, so they need a check of
  // their own; a long has no such values.
  bool finite = true;
  if constexpr (std::is_floating_point_v<Number>) finite = std::isfinite(value);
  // Comparing the end pointer refuses text left over: "12x" stops at the 'x', and "3.5" read as a
  // long stops at the '.'. A number too large for the type comes back as an error code.
  if (text.empty() || result.ec != std::errc() || result.ptr != end || !finite) {
    throw TArgumentError(label + " needs a number, not '" + text + "'");
  }
  return value;
}

// The template's body stands in this source file, so the types that other files use must be
// instantiated here. A new Number type needs its own line, or its callers will not link.
template long TRangeSettings::ParseNumber<long>(const std::string&, const std::string&);
template double TRangeSettings::ParseNumber<double>(const std::string&, const std::string&);

void TRangeSettings::SetProportion(double value, const std::string& label) {
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  if (!(value > 0 && value <= 1)) {
    throw TArgumentError(label + " must be above 0 and at most 1, not '" + Shown(value) + "'");
  }
  proportion = value;
}

void TRangeSettings::SetAxis(const std::string& text, const std::string& label) {
  const std::string lower = TTextTools::Lower(text);
  if (lower != "x" && lower != "y") {
    throw TArgumentError(label + " takes X or Y, not '" + text + "'");
  }
  axis = lower == "x" ? Axis::X : Axis::Y;
}

void TRangeSettings::SetSmoothing(const std::string& given, const std::string& label) {
  const std::string text = TTextTools::Lower(given);
  // "none" takes no value and returns early, leaving `window` and `alpha` as they were;
  // `smoothing` tells whether they count.
  if (text == "none") {
    smooth = text;
    smoothing = TSmoothing::kNone;
    return;
  }
  // Without a colon `find` gives npos, and substr(0, npos) is the whole text: "median:5" splits
  // into "median" and "5", while "median" alone gets an empty value.
  const size_t colon = text.find(':');
  const std::string kind = text.substr(0, colon);
  const std::string value = colon == std::string::npos ? "" : text.substr(colon + 1);
  auto refuse = [&]() {
    throw TArgumentError(label + " takes none, median:N, mean:N or exp:A, not '" + given + "'");
  };
  // A known kind without its value is refused here with the list of forms; ParseNumber would only
  // say that a number is needed. An unknown kind falls through to the last branch.
  if ((kind == "median" || kind == "mean" || kind == "exp") && value.empty()) refuse();
  if (kind == "median" || kind == "mean") {
    const long parsed = ParseNumber<long>(label + " " + kind, value);
    if (parsed < 1) {
      throw TArgumentError(label + " " + kind + " needs a window of at least 1, not '" + given +
                           "'");
    }
    smoothing = kind == "median" ? TSmoothing::kMedian : TSmoothing::kMean;
    window = parsed;
  } else if (kind == "exp") {
    const double parsed = ParseNumber<double>(label + " exp", value);
    // ParseNumber has already turned away NaN and infinity, so plain comparisons are enough. Both
    // ends, 0 and 1, are allowed.
    if (parsed < 0 || parsed > 1) {
      throw TArgumentError(label + " exp needs a weight from 0 to 1, not '" + given + "'");
    }
    smoothing = TSmoothing::kExponential;
    alpha = parsed;
  } else {
    refuse();
  }
  // Reached only when each check has passed, so a refused text leaves the earlier smoothing whole.
  smooth = text;
}

void TRangeSettings::SetClean(long run, const std::string& label) {
  if (run < 0) {
    throw TArgumentError(label + " needs a run length of 0 or more, not '" + std::to_string(run) +
                         "'");
  }
  // A run of 0 still switches cleaning on: TRangeTables::Load goes by `clean`, not by the run
  // length.
  clean = true;
  cleanRun = run;
}

void TRangeSettings::SetCellSize(double size, const std::string& label) {
  // The first test catches NaN, zero and negatives, the second infinity.
  if (!(size > 0) || !std::isfinite(size)) {
    throw TArgumentError(label + " must be above 0, not '" + Shown(size) + "'");
  }
  cellSize = size;
  // Set for a size of 1 too, which changes no coordinate but does bring in the default AOO cell.
  scaled = true;
}

void TRangeSettings::SetUnit(const std::string& text, const std::string& label) {
  const std::string lower = TTextTools::Lower(text);
  if (lower != "m" && lower != "km") {
    throw TArgumentError(label + " takes m or km, not '" + text + "'");
  }
  // The check above leaves only two texts, so whatever is not "m" is "km" here.
  unit = lower == "m" ? TUnit::kMetre : TUnit::kKilometre;
}

std::vector<double> TRangeSettings::ParseNumbers(const std::string& label,
                                                 const std::string& text) {
  std::vector<double> values;
  size_t start = 0;
  // Takes one piece more than there are commas. An empty text is thus one empty piece, which
  // ParseNumber refuses, as it does the gap in "1,,2" and the end of "1,"; the list returned is
  // never empty.
  for (;;) {
    const size_t comma = text.find(',', start);
    std::string value = text.substr(start, comma == std::string::npos ? comma : comma - start);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    // Caught and thrown again so that the message quotes the whole list: for "0,x,5" the user sees
    // '0,x,5', not just 'x'.
    try {
      values.push_back(ParseNumber<double>(label, value));
    } catch (const TArgumentError&) {
      throw TArgumentError(label + " needs numbers separated by commas, not '" + text + "'");
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return values;
}

void TRangeSettings::SetThresholds(const std::string& text, const std::string& label) {
  SetThresholds(ParseNumbers(label, text), label);
}

void TRangeSettings::SetThresholds(const std::vector<double>& values, const std::string& label) {
  if (values.empty()) throw TArgumentError(label + " needs one threshold or more");
  // This must come before the sort, since NaN has no place in an order and std::sort needs a
  // consistent one.
  for (const double value : values) {
    if (!std::isfinite(value)) {
      throw TArgumentError(label + " needs finite numbers, not '" + Shown(values) + "'");
    }
  }
  // In ascending order, each once: a study's threshold coordinate is then monotonic, as
  // CF asks of a coordinate, and every face gives the same rows.
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  // Sorting puts equal values side by side, so neighbours are enough: 50,0,50 becomes 0,50,50 and
  // is caught at k = 2.
  for (size_t k = 1; k < sorted.size(); ++k) {
    if (sorted[k] == sorted[k - 1]) {
      throw TArgumentError(label + " gives " + Shown(sorted[k]) +
                           " twice, in '" + Shown(values) + "': give each threshold once");
    }
  }
  thresholds = sorted;
}

void TRangeSettings::SetAooCell(double size, const std::string& label) {
  if (!(size > 0) || !std::isfinite(size)) {
    throw TArgumentError(label + " must be above 0, not '" + Shown(size) + "'");
  }
  aooCell = size;
}

void TRangeSettings::SetGenerationTime(const std::string& text, const std::string& label) {
  generationLabel = label;
  generationGiven = true;
  if (TTextTools::Lower(text) == "auto") {
    generationAuto = true;
    // Clears a number set by an earlier call, so that "auto" leaves none behind.
    generationTime = 0;
    return;
  }
  SetGenerationTime(ParseNumber<double>(label, text), label);
}

void TRangeSettings::SetGenerationTime(double years, const std::string& label) {
  generationLabel = label;
  generationGiven = true;
  if (!(years >= 0) || !std::isfinite(years)) {
    throw TArgumentError(label + " must be 'auto' or a number of years, 0 or more, not '" +
                         Shown(years) + "'");
  }
  // A number switches "auto" off, even when it is 0; only the flag tells a given 0 from none.
  generationAuto = false;
  generationTime = years;
}

void TRangeSettings::SetMatureShare(double share, const std::string& label) {
  if (!(share > 0 && share <= 1)) {
    throw TArgumentError(label + " must be above 0 and at most 1, not '" +
                         Shown(share) + "'");
  }
  matureShare = share;
}

void TRangeSettings::SetYearsPerStep(double years, const std::string& label) {
  yearsPerStepLabel = label;
  if (!(years > 0) || !std::isfinite(years)) {
    throw TArgumentError(label + " must be a number of years above 0, not '" +
                         Shown(years) + "'");
  }
  yearsPerStep = years;
}

double TRangeSettings::AooCell() const {
  // A size set by SetAooCell wins, with or without a cell size. Otherwise a scaled map in metres
  // gives 2000 and one in kilometres 2, the same length in either unit.
  if (aooCell > 0) return aooCell;
  if (!scaled) return 0;
  return unit == TUnit::kMetre ? 2000 : 2;
}

void TRangeSettings::SetQuantiles(const std::string& text, const std::string& label) {
  SetQuantiles(ParseNumbers(label, text), label, text);
}

void TRangeSettings::SetQuantiles(const std::vector<double>& values, const std::string& label) {
  SetQuantiles(values, label, Shown(values));
}

void TRangeSettings::SetQuantiles(const std::vector<double>& values, const std::string& label,
                                  const std::string& given) {
  if (values.empty()) throw TArgumentError(label + " needs one quantile or more");
  std::vector<std::string> digits;
  for (const double q : values) {
    if (!(q >= 0.00001 && q < 1)) {
      throw TArgumentError(label + " must each lie above 0 (from 0.00001) and below 1, not '" +
                           given + "'");
    }
    digits.push_back(QuantileDigits(q));
  }
  // A sorted copy brings equal digits together for adjacent_find. The digits are what is compared
  // because they become the column names, which must differ.
  std::vector<std::string> sorted = digits;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
    throw TArgumentError(label + " names a quantile twice: '" + given + "'");
  }
  // The order given is kept, unlike that of the thresholds, and it sets the order of the quantile
  // columns.
  quantiles = values;
}

void TRangeSettings::SetAlong(double degrees, const std::string& label) {
  if (!std::isfinite(degrees)) {
    throw TArgumentError(label + " needs a finite number of degrees, not '" + Shown(degrees) + "'");
  }
  // The flag tells a bearing of 0 degrees from no bearing at all.
  hasAlong = true;
  along = degrees;
}

std::string TRangeSettings::QuantileDigits(double q) {
  std::string text;
  TNumberTools::AppendShortest(text, q);
  const size_t point = text.find('.');
  // For 0.5 the text after the point is "5", which the padding turns into "50"; 0.025 already has
  // three digits and stays "025".
  std::string digits = point == std::string::npos ? "" : text.substr(point + 1);
  while (digits.size() < 2) digits += '0';
  return digits;
}

void TRangeSettings::SetOccupiedAbove(double value, const std::string& label) {
  if (!std::isfinite(value)) {
    throw TArgumentError(label + " needs a finite number, not '" + Shown(value) + "'");
  }
  occupiedAbove = value;
}

void TRangeSettings::SetOrder(const std::string& text, const std::string& label) {
  const std::string lower = TTextTools::Lower(text);
  if (lower != "index" && lower != "name") {
    throw TArgumentError(label + " takes index or name, not '" + text + "'");
  }
  order = lower == "index" ? TPatchOrder::kIndex : TPatchOrder::kName;
}

}  // namespace ternwick
