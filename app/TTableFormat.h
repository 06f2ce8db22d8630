#pragma once

#include <string>
#include <vector>

#include "app/TRangeOptions.h"
#include "tables/TTableCatalog.h"

namespace ternwick {

// Formats the rows of one table as CSV, TSV or JSON. The header and the end are written
// once for a whole run; the rows of each file are formatted on their own, on any
// thread. JSON rows each start with ",", which the writer drops before the first row.
class TTableFormat {
 public:
  TTableFormat(const TRangeOptions& options, TTableDeclaration table);

  bool Json() const { return options_.format == TFormat::kJson; }
  // A record table is one record a file: one object in JSON, several in a JSON list.
  bool Records() const { return table_.record; }

  std::string Header(const std::string& extraSettings) const;

  std::string Footer(bool anyRow) const;

  // Appends one row for `file` (its leading cell in the many-file form).
  void Row(std::string& text, const std::string& file, const std::vector<TCell>& cells) const;

  const std::vector<std::string>& Columns() const { return columns_; }

  // The format of the table `options` ask for.
  static TTableFormat For(const TRangeOptions& options);

  // The columns of every table, one row a column: table, column, type, unit, meaning.
  static std::string Catalog(TFormat format);

  // Every table, one row a table: its name, the option and the packages' function that
  // give it (NA where none does), its key columns, whether it is summarised across
  // files, and what a row is.
  static std::string Tables(TFormat format);

 private:
  const TRangeOptions& options_;
  const TTableDeclaration table_;
  std::vector<std::string> columns_;
};

}  // namespace ternwick
