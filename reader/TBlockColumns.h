#pragma once

#include <cstddef>
#include <vector>

#include "model/TPatch.h"

namespace ternwick {

// Where a caller that wants the population section as one table takes the numbers of
// the patch blocks, in place of the patches' own years (which then stay empty). The
// reading thread calls Start once, before the first block, then RowsOf for each
// block in the order of the file; the rows are written on that thread or on helper
// threads before LoadMP returns.
class TBlockColumns {
 public:
  // Each pointer is to the `years` entries of one block.
  struct Rows {
    double* population;
    double* sd;
    double* min;
    double* max;
  };
  virtual ~TBlockColumns() = default;
  // The patches by index (index 1 first) and the data lines of every block.
  virtual void Start(const std::vector<const TPatch*>& byIndex, long years) = 0;
  // The rows of the block of patch byIndex[slot]; a patch given two blocks gets the
  // same rows twice.
  virtual Rows RowsOf(size_t slot) = 0;
};

}  // namespace ternwick
