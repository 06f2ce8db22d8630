/*
 * Gathers numbers by key and column position, then reduces each column to summary statistics. Add
 * and Merge only append raw values to the shared map. ForEach computes the summaries afresh on
 * each call, so rows added later are reflected in the next visit.
 */
#include "analysis/TAcrossFiles.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/TSummaryTools.h"

namespace ternwick {

bool TAcrossFiles::KeyCell::operator<(const KeyCell& other) const {
  if (missing != other.missing) return missing;
  // Two missing cells are not yet equal here: their number and text still decide.
  if (number != other.number) return number < other.number;
  return text < other.text;
}

TAcrossFiles::Summary TAcrossFiles::Summarise(std::vector<double> values) {
  // NaN must go before the sort, since it breaks the ordering std::sort requires. The count below
  // therefore excludes it.
  values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }),
               values.end());
  std::sort(values.begin(), values.end());
  const double none = std::numeric_limits<double>::quiet_NaN();
  Summary summary{values.size(),
                  TSummaryTools::Mean(values),
                  TSummaryTools::SampleSd(values),
                  none,
                  none,
                  none,
                  none,
                  none};
  // An empty vector has no front or back, so min to max stay NaN with n = 0.
  if (!values.empty()) {
    summary.min = values.front();
    summary.q025 = TSummaryTools::Quantile(values, 0.025);
    summary.median = TSummaryTools::Quantile(values, 0.5);
    summary.q975 = TSummaryTools::Quantile(values, 0.975);
    summary.max = values.back();
  }
  return summary;
}

void TAcrossFiles::Add(const Key& key, const std::vector<double>& numbers) {
  // The key is created even if every number is NaN, so ForEach still visits its columns.
  std::vector<std::vector<double>>& columns = values_[key];
  // Columns only grow: adding {1, NaN} and then {2} leaves {1, 2} and {}.
  if (columns.size() < numbers.size()) columns.resize(numbers.size());
  for (size_t c = 0; c < numbers.size(); ++c) {
    if (!std::isnan(numbers[c])) columns[c].push_back(numbers[c]);
  }
}

void TAcrossFiles::Merge(const TAcrossFiles& other) {
  for (const auto& row : other.values_) {
    std::vector<std::vector<double>>& columns = values_[row.first];
    // Widening first keeps columns[c] in range when the other side has more columns for this key.
    if (columns.size() < row.second.size()) columns.resize(row.second.size());
    for (size_t c = 0; c < row.second.size(); ++c) {
      columns[c].insert(columns[c].end(), row.second[c].begin(), row.second[c].end());
    }
  }
}

void TAcrossFiles::ForEach(
    const std::function<void(const Key&, size_t, const Summary&)>& visit) const {
  for (const auto& row : values_) {
    // Summarise sorts its own copy, so the stored values keep the order in which they were added.
    for (size_t c = 0; c < row.second.size(); ++c) visit(row.first, c, Summarise(row.second[c]));
  }
}

}  // namespace ternwick
