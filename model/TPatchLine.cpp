#include "model/TPatchLine.h"

#include <limits>

#include "model/TNumberTools.h"
#include "model/TTextTools.h"

namespace ternwick {

namespace {

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return std::string_view();
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::vector<std::string_view> TPatchLine::Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (fields.size() + 1 < kFields) {
    const size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) break;
    fields.push_back(Trimmed(line.substr(start, comma - start)));
    start = comma + 1;
  }
  fields.push_back(Trimmed(line.substr(start)));
  return fields;
}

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
  return !field.empty() && TNumberTools::IsWholeNumber(field)
             ? TNumberTools::ParseDouble(field)
             : std::numeric_limits<double>::quiet_NaN();
}

int TPatchLine::Logical(std::string_view field) {
  if (field.size() != 4 && field.size() != 5) return -1;  // neither TRUE nor FALSE
  const std::string lower = TTextTools::Lower(std::string(field));
  return lower == "true" ? 1 : lower == "false" ? 0 : -1;
}

}  // namespace ternwick
