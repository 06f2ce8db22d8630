/*
 * Tells from declared column units alone whether a table has calendar years.
 */
#include "tables/TTableDeclaration.h"

namespace ternwick {

bool TTableDeclaration::HasYears() const {
  for (const TTableColumn& column : columns) {
    // A kYears duration does not match.
    if (column.unit == TColumnUnit::kYear) return true;
  }
  return false;
}

}  // namespace ternwick
