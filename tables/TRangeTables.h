#pragma once

#include <atomic>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "analysis/TAcrossFiles.h"
#include "model/TError.h"
#include "model/TModelResults.h"
#include "model/TPatches.h"
#include "reader/TBlockColumns.h"
#include "tables/TRangeSettings.h"
#include "tables/TRowSink.h"
#include "tables/TTable.h"
#include "tables/TTableCatalog.h"

namespace ternwick {

// What to read of one file, and for which table.
struct TLoadRequest {
  std::string file;
  TRangeTable table = TRangeTable::kMetrics;
  // Whether each patch's sd, minimum and maximum are kept, and the results needed,
  // whatever the table (the pictures and the NetCDF study show them).
  bool withStatistics = false;
  // The reader may use `threads` threads; the reading stops with TCancelledError when
  // `cancel` (borrowed, may be null) becomes true.
  size_t threads = 1;
  const std::atomic<bool>* cancel = nullptr;
  // With `columns` (borrowed), the patch blocks' numbers go there instead of into the
  // patches (TLongTable), and the owner of the columns does the cleaning.
  TBlockColumns* columns = nullptr;
};

// Makes the tables of one model file as rows for a sink, through each table's producer
// in the catalog. Holds no state.
class TRangeTables {
 public:
  // Whether `table` can be made without a start year: it has no column of years, or it is
  // the about record, whose years (first_vu_year, ...) only a file with results has.
  static bool StartYearOptional(TRangeTable table);

  // Reads the request's file for its table, as the table's declaration needs: its results
  // and inputs into `results` (not null; each patch's sd, minimum and maximum only for the
  // tables that show them), coordinates scaled and patches cleaned as the settings ask.
  // Notes (no results, nothing left after cleaning) go to `notes`. Throws
  // std::runtime_error for any failure of the file, TCancelledError when the request's
  // `cancel` becomes true.
  static std::unique_ptr<TPatches> Load(const TLoadRequest& request, const TRangeSettings& settings,
                                        std::ostream& notes, TModelResults* results);

  // The note that cleaning left no patch of `file`.
  static void NoteNothingLeft(std::ostream& notes, const TRangeSettings& settings,
                              const std::string& file);

  // The rows of `table` from what Load gave for `file`, by the table's producer. Throws
  // std::invalid_argument for the across-files table, which has none.
  static void Rows(const std::string& file, TRangeTable table, const TPatches* patches,
                   const TModelResults& results, const TRangeSettings& settings, TRowSink& sink,
                   std::ostream& notes);

  // The rows of `table` from what Load gave for `file`, as a table of columns. Throws as
  // Rows.
  static TTable Table(const std::string& file, TRangeTable table, const TPatches* patches,
                      const TModelResults& results, const TRangeSettings& settings,
                      std::ostream& notes);

  // The columns of `table` as the settings make them: one x_qNN column a quantile, say.
  static std::vector<TTableColumn> ColumnsOf(TRangeTable table, const TRangeSettings& settings);

  // The table summarised across files: `source` (a table's declaration with its columns
  // as the settings make them) gives its key columns, which lead, then the columns of
  // the across-files table.
  static std::vector<TTableColumn> AcrossFilesColumns(const TTableDeclaration& source);
  // Keeps one row of `source` (its cells, in the order of its columns) for the summary:
  // its key and the numbers of its whole and number columns after the key.
  static void KeepAcrossFiles(const TTableDeclaration& source, const std::vector<TCell>& cells,
                              TAcrossFiles& across);
  // The rows of the summary: per key, one a number column of `source`, in key order.
  static void AcrossFilesRows(const TTableDeclaration& source, const TAcrossFiles& across,
                              TRowSink& sink);

  // Load, then the rows of `table`. Throws TArgumentError for kAcrossFiles, which is
  // made from many files' metrics.
  static void Produce(const std::string& file, TRangeTable table, const TRangeSettings& settings,
                      TRowSink& sink, std::ostream& notes,
                      const std::atomic<bool>* cancel = nullptr);
};

}  // namespace ternwick
