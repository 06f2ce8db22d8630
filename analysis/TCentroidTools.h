#pragma once

#include <vector>

#include "model/TPatches.h"

// The range analysis toolkit: static operations over a patch collection. Every
// operation reads its arguments (borrowed) without changing them; what it returns as
// a pointer is new and belongs to the caller.
class TCentroidTools {
 public:
  // Every year from the smallest first year to the largest last year over all patches,
  // ascending, whether or not a patch holds a population in it. Patches without years
  // take no part; a collection without patches or without years gives an empty list.
  // Throws std::runtime_error when the span is too large to list.
  static std::vector<long> MakeYearList(TPatches* patches);
};
