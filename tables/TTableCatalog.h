#pragma once

#include <string>
#include <vector>

#include "tables/TTableDeclaration.h"

namespace ternwick {

// The declaration of every table, the one place that names their columns and the producer
// that makes their rows. The command line's headers, the packages' column types and
// every documented column list follow it; adding a table is one entry here.
class TTableCatalog {
 public:
  // Every table, in the order the documentation lists them.
  static const std::vector<TTableDeclaration>& All();
  // The declaration of `table`. Throws std::invalid_argument for a name without one.
  static const TTableDeclaration& Of(TRangeTable table);
  // The table called `name`. Throws TArgumentError naming the tables for another name.
  static TRangeTable Named(const std::string& name);
  // "whole", "number", "text" or "logical"; "date-time" for a text column of unit
  // kDateTime, "category" for one of unit kRedListCategory (an ordered factor in R, an
  // ordered categorical in pandas, of the levels CategoryLevels).
  static const std::vector<std::string>& CategoryLevels();
  static const char* TypeName(const TTableColumn& column);

  // The unit as the documentation writes it: "year", "map unit", "map unit²", ...;
  // empty for kNone.
  static const char* UnitName(TColumnUnit unit);
};

}  // namespace ternwick
