/*
 * Fills one row through column names and hands it to a sink, then reuses the same cells for the
 * next row. In builds without NDEBUG a mark beside each cell records that it was written: Mark
 * sets it, and Emit demands it and clears it for the next row.
 */
#include "tables/TRow.h"

#include <stdexcept>
#include <string>

namespace ternwick {

// The column list is kept by reference, so it must outlive the row.
TRow::TRow(const std::vector<TTableColumn>& columns)
    : columns_(columns), cells_(columns.size(), TCell::Missing()), written_(columns.size(), 0) {}

size_t TRow::Handle(std::string_view name) const {
  for (size_t c = 0; c < columns_.size(); ++c) {
    if (columns_[c].name == name) return c;
  }
  throw std::logic_error("TRow: the table has no column " + std::string(name));
}

bool TRow::Has(std::string_view name) const {
  for (const TTableColumn& column : columns_) {
    if (column.name == name) return true;
  }
  return false;
}

void TRow::Mark(size_t handle) {
  if (handle >= columns_.size()) {
    throw std::logic_error("TRow: no column " + std::to_string(handle) + " of " +
                           std::to_string(columns_.size()));
  }
  if (written_[handle] != 0) {
    throw std::logic_error("TRow: the cell of " + columns_[handle].name + " is written twice");
  }
  written_[handle] = 1;
}

void TRow::Emit(TRowSink& sink) {
#ifndef NDEBUG
  for (size_t c = 0; c < columns_.size(); ++c) {
    if (written_[c] == 0) {
      throw std::logic_error("TRow: the cell of " + columns_[c].name + " is not written");
    }
    written_[c] = 0;
  }
#endif
  sink.Row(cells_);
}

}  // namespace ternwick
