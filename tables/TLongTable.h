#pragma once

#include <atomic>
#include <cstddef>
#include <iosfwd>
#include <string>

#include "tables/TRangeTables.h"
#include "tables/TTable.h"

namespace ternwick {

// The long table of a model file (TRangeTable::kLong: one row a patch and year, patch
// by patch) as columns. It has one maker: each patch block's numbers go straight from
// the reader into the rows of its patch, on the reader's threads, and the patch list's
// columns and the years are filled afterwards; the patches never hold their years.
class TLongTable {
 public:
  // Reads `file` as TRangeTables::Load does (start year, cell size, the kinds of file
  // the settings allow) and gives its long table, patches in `settings.order`. With
  // `settings.clean`, the rows of patches without `cleanRun` adjacent nonzero years are
  // left out, with a note to `notes` when none is left. The reader and the filling may
  // use `threads` threads. With `inputs`, the table is TRangeTable::kLongInputs: every
  // row also holds its patch's carrying capacity and initial abundance. Throws as
  // TRangeTables::Load; "Reading F was interrupted" when `cancel` becomes true.
  static TTable Read(const std::string& file, const TRangeSettings& settings, std::ostream& notes,
                     const std::atomic<bool>* cancel = nullptr, size_t threads = 1,
                     bool inputs = false);
};

}  // namespace ternwick
