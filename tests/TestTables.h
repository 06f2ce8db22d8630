#pragma once

// A second way to the long table, from the patches table's rows, and an exact
// comparison of two tables: the check on the long table's one maker (TLongTable),
// shared by the table tests and the table fuzzer.

#include <cstring>
#include <map>
#include <sstream>
#include <string_view>
#include <vector>

#include "tables/TPatchTables.h"
#include "tables/TRangeTables.h"
#include "tables/TTable.h"
#include "tables/TYearLabels.h"

namespace testtables {

using namespace ternwick;

// The long table of `patches` made from their year-first rows (TPatchTables::PatchRows,
// with the rest of the input from `file`), moved patch by patch and into the long table's
// column order.
inline TTable LongFromPatchRows(const TPatches* patches, const std::string& file,
                                const TModelResults& results, const TRangeSettings& settings) {
  const TPatchOrder order = settings.order;
  class Regroup : public TRowSink {
   public:
    explicit Regroup(const TPatches* patches, TPatchOrder order) {
      for (const TPatch* patch : TPatchTables::InOrder(patches, order)) {
        rank_.emplace(patch->GetName(), rank_.size());
      }
      rows_.resize(rank_.size());
    }
    void Row(const std::vector<TCell>& cells) override {
      // patches: year, time_step, patch, index, x, y, population, sd, min, max;
      // long:    patch, index, x, y, year, time_step, population, sd, min, max.
      rows_[rank_.at(cells[2].text)].push_back({cells[2], cells[3], cells[4], cells[5], cells[0],
                                                cells[1], cells[6], cells[7], cells[8], cells[9]});
    }
    std::vector<std::vector<std::vector<TCell>>> rows_;

   private:
    std::map<std::string_view, size_t> rank_;
  } regroup(patches, order);
  std::ostringstream notes;
  const std::vector<TTableColumn> columns = TRangeTables::ColumnsOf(TRangeTable::kPatches, settings);
  TPatchTables::PatchRows({file, patches, results, settings, columns, notes}, regroup);
  TTable::Builder builder(TTableCatalog::Of(TRangeTable::kLong).columns);
  for (const auto& patch : regroup.rows_) {
    for (const std::vector<TCell>& row : patch) builder.Row(row);
  }
  return builder.Take();
}

// Bit for bit (any NaN for a NaN), texts by value.
inline bool SameTables(const TTable& got, const TTable& want) {
  if (got.rows != want.rows || got.columns.size() != want.columns.size()) return false;
  for (size_t c = 0; c < got.columns.size(); ++c) {
    const TTable::Column& g = got.columns[c];
    const TTable::Column& w = want.columns[c];
    if (g.name != w.name || g.kind != w.kind) return false;
    for (size_t r = 0; r < got.rows; ++r) {
      bool same = true;
      if (g.kind == TCell::kText) {
        same = (g.codes[r] < 0) == (w.codes[r] < 0) &&
               (g.codes[r] < 0 || g.levels[static_cast<size_t>(g.codes[r])] ==
                                      w.levels[static_cast<size_t>(w.codes[r])]);
      } else if (g.kind == TCell::kWhole) {
        same = g.wholes[r] == w.wholes[r];
      } else {
        const double a = g.values[r];
        const double b = w.values[r];
        same = (a != a && b != b) || std::memcmp(&a, &b, sizeof a) == 0;
      }
      if (!same) return false;
    }
  }
  return true;
}

}  // namespace testtables
