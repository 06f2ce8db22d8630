/*
 * Splits a comma-separated patch line into trimmed views, reads single fields as a number, a
 * logical or a series file's name, and checks a whole line against the rows of TPatchFields. No
 * text is copied while splitting, so the views are good only as long as the caller's line. Fields
 * and Field cut the line by the same rule, one into a list and the other by walking to a single
 * position. LayoutFault counts the commas before it indexes the list, then returns the first fault
 * it meets as a message.
 */
#include "model/TPatchLine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "model/TNumberTools.h"
#include "model/TPatchFields.h"
#include "model/TTextTools.h"

namespace ternwick {

namespace {

// A carriage return counts as blank, so a line from a file with Windows line ends gives the same
// last field.
std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  // For blank text this return is needed: substr from npos would throw std::out_of_range.
  if (first == std::string_view::npos) return std::string_view();
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::vector<std::string_view> TPatchLine::Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  // The loop stops at 27 fields, so that the push after it makes the 28th from all the remaining
  // text. An empty line still gives one empty field.
  while (fields.size() + 1 < kFields) {
    const size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) break;
    fields.push_back(Trimmed(line.substr(start, comma - start)));
    start = comma + 1;
  }
  fields.push_back(Trimmed(line.substr(start)));
  return fields;
}

// Finds one field without building the list: in "a, b ,c" field 1 starts at 2 and ends at the
// comma at 5, which trims to "b".
std::string_view TPatchLine::Field(std::string_view line, size_t k) {
  if (k >= kFields) return std::string_view();
  size_t start = 0;
  for (size_t skipped = 0; skipped < k; ++skipped) {
    const size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) return std::string_view();
    start = comma + 1;
  }
  // The last field holds the rest of the line, commas and all.
  const size_t end = k + 1 == kFields ? std::string_view::npos : line.find(',', start);
  return Trimmed(line.substr(start, end == std::string_view::npos ? end : end - start));
}

double TPatchLine::Number(std::string_view field) {
  // IsWholeNumber asks whether the whole text is one number, not whether it is an integer;
  // IsFiniteDecimal passes it decimals too.
  return !field.empty() && TNumberTools::IsWholeNumber(field)
             ? TNumberTools::ParseDouble(field)
             : std::numeric_limits<double>::quiet_NaN();
}

int TPatchLine::Logical(std::string_view field) {
  return field == "TRUE" ? 1 : field == "FALSE" ? 0 : -1;
}

const char* TPatchLine::FieldName(size_t k) {
  // The index serves as the position, so the rows of All() must stand in position order.
  const std::vector<TPatchField>& fields = TPatchFields::All();
  return k < fields.size() ? fields[k].name : "extra";
}

bool TPatchLine::IsSeriesField(size_t k) {
  const std::vector<TPatchField>& fields = TPatchFields::All();
  return k < fields.size() && fields[k].kind == TPatchField::TKind::kNumberOrSeries;
}

std::string_view TPatchLine::SeriesFile(std::string_view field) {
  return field.empty() || TNumberTools::IsWholeNumber(field) ? std::string_view() : field;
}

bool TPatchLine::IsFiniteDecimal(std::string_view word) {
  // The set of characters stops "0x10", "inf" and "nan" whatever the parser accepts; a value too
  // large for a double is left to isfinite.
  if (word.empty() || word.find_first_not_of("0123456789.eE+-") != std::string_view::npos ||
      !TNumberTools::IsWholeNumber(word)) {
    return false;
  }
  return std::isfinite(TNumberTools::ParseDouble(word));
}

std::string TPatchLine::LayoutFault(std::string_view line) {
  const size_t count = static_cast<size_t>(std::count(line.begin(), line.end(), ',')) + 1;
  // The 28th field is optional, so 26 commas are enough. Passing this test also makes fields[k]
  // valid for each described position, 0 to 26.
  if (count < kFields - 1) {
    return "has " + std::to_string(count) + " fields where a patch line has at least " +
           std::to_string(kFields - 1) + " (a field lost?)";
  }
  const std::vector<std::string_view> fields = Fields(line);
  auto named = [](size_t k) {
    // Messages count fields from 1, so position 4 is reported as field 5.
    return "field " + std::to_string(k + 1) + " (" + FieldName(k) + ")";
  };
  auto quoted = [&fields](size_t k) { return "\"" + std::string(fields[k]) + "\""; };
  // The code first, then the logical, then the numbers: a field lost or added shows
  // first where a code of letters or TRUE or FALSE belongs.
  for (const TPatchField::TKind kind :
       {TPatchField::TKind::kCode, TPatchField::TKind::kLogical, TPatchField::TKind::kNumber}) {
    for (const TPatchField& field : TPatchFields::All()) {
      // Text and series fields match none of the three kinds and are never checked.
      if (field.kind != kind) continue;
      const size_t k = field.position;
      const std::string_view text = fields[k];
      if (kind == TPatchField::TKind::kCode &&
          (text.empty() || std::find_if(text.begin(), text.end(), [](char c) {
                             return !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
                           }) != text.end())) {
        return "holds " + quoted(k) + " in " + named(k) +
               ", where a density-dependence code of letters belongs (a field lost or added?)";
      }
      if (kind == TPatchField::TKind::kLogical && Logical(text) < 0) {
        return "holds " + quoted(k) + " in " + named(k) +
               ", where TRUE or FALSE belongs (a field lost or added?)";
      }
      if (kind == TPatchField::TKind::kNumber && !text.empty() && !IsFiniteDecimal(text)) {
        return "holds " + quoted(k) + " in " + named(k) + ", where one number or nothing belongs";
      }
    }
  }
  return std::string();
}

}  // namespace ternwick
