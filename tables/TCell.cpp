/*
 * Chooses between a missing cell and a plain one by testing the value.
 */
#include "tables/TCell.h"

#include <cmath>

namespace ternwick {

TCell TCell::Maybe(double value) { return std::isnan(value) ? Missing() : Number(value); }

TCell TCell::TextOrMissing(std::string_view value) {
  return value.empty() ? Missing() : Text(value);
}

}  // namespace ternwick
