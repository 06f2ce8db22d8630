#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "tables/TCell.h"
#include "tables/TRowSink.h"
#include "tables/TTableDeclaration.h"

namespace ternwick {

// One row of a table, filled cell by cell through the columns' names, or through
// handles got from them once, and then handed to a sink. A producer never places a cell
// by its position: a column that does not exist is a std::logic_error when its handle is
// asked for, and a cell written twice, or a row handed on with a cell unwritten, is one
// too when the row is handed on (checked in builds without NDEBUG, which the tests run).
class TRow {
 public:
  // A row of `columns` (the table's, as TRangeTables::ColumnsOf gives them).
  explicit TRow(const std::vector<TTableColumn>& columns);

  // The handle of the column called `name`. Throws std::logic_error when there is none.
  size_t Handle(std::string_view name) const;
  // Whether the table has a column called `name`.
  bool Has(std::string_view name) const;

  // Writes the cell of the column `handle` (or called `name`).
  TRow& Set(size_t handle, const TCell& cell) {
#ifndef NDEBUG
    Mark(handle);
#endif
    cells_[handle] = cell;
    return *this;
  }
  TRow& Set(std::string_view name, const TCell& cell) { return Set(Handle(name), cell); }

  // Hands the row to `sink` and starts the next. Throws std::logic_error (without
  // NDEBUG) when a cell was not written, naming its column.
  void Emit(TRowSink& sink);

 private:
  void Mark(size_t handle);

  const std::vector<TTableColumn>& columns_;
  std::vector<TCell> cells_;
  std::vector<char> written_;
};

}  // namespace ternwick
