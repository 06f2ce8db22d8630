#pragma once

#include <cstddef>
#include <vector>

#include "tables/TCell.h"

namespace ternwick {

// Takes the rows of a table as they are made: the command line's formats, the column
// table (TTable::Builder).
class TRowSink {
 public:
  virtual ~TRowSink() = default;
  virtual void Row(const std::vector<TCell>& cells) = 0;
  // A hint before the rows: about `rows` rows will follow.
  virtual void Expect(size_t rows) { (void)rows; }
};

}  // namespace ternwick
