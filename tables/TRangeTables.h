#pragma once

#include <array>
#include <atomic>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/TCentroidTools.h"
#include "analysis/TCentroids.h"
#include "analysis/TYearGrid.h"
#include "model/TError.h"
#include "model/TModelResults.h"
#include "model/TPatches.h"
#include "reader/TMPParser.h"
#include "analysis/TAcrossFiles.h"
#include "tables/TRangeSettings.h"
#include "tables/TRowSink.h"
#include "tables/TTableCatalog.h"

namespace ternwick {

class TYearLabels;

// The centroid series behind the metrics table, each smoothed as the settings ask
// (the shifts are those of the weighted series).
struct TRangeMetrics {
  std::unique_ptr<TCentroids> mean, weighted, low, high, shift;
  // Per quantile of the settings, the weighted quantiles of x and y as one point a year,
  // and of the position along the bearing (as x, with y 0) when one is given.
  std::vector<std::unique_ptr<TCentroids>> quantiles, alongQuantiles;
  // The patches of the file whose carrying capacity is above 0: the range filling's
  // denominator (0: no range filling).
  long patchesWithCapacity = 0;
  // The populations the series were measured from, for the table's other columns.
  std::unique_ptr<TYearGrid> grid;
};

// Makes the tables of one model file as rows for a sink. Holds no state.
class TRangeTables {
 public:
  // The patches of `patches` (borrowed) in `order`.
  static std::vector<const TPatch*> InOrder(const TPatches* patches, TPatchOrder order);

  // Whether `table` is made from a run's results. A file saved before it was run gives
  // such a table no rows (the about and status records: their row, with NA), and a note;
  // the tables of the inputs (patch list, settings, the stage block, status) need no
  // results and never note their absence.
  static bool NeedsResults(TRangeTable table);

  // Whether `table` can be made without a start year: it has no column of years, or it is
  // the about record, whose years (first_vu_year, ...) only a file with results has.
  static bool StartYearOptional(TRangeTable table);

  // Reads `file` for `table`: its results and inputs into `results` (not null; each
  // patch's sd, minimum and maximum only for the patch tables), coordinates scaled and
  // patches cleaned as the settings ask. Notes (no results, nothing left after cleaning) go to
  // `notes`. Throws std::runtime_error for any failure of the file, "Reading F was interrupted"
  // when `cancel` becomes true. The reader may use `threads` threads. With `columns`, the patch
  // blocks' numbers go there instead of into the patches (TLongTable), and the owner of the columns
  // does the cleaning. `withResults` keeps each patch's statistics for any table (for the
  // pictures).
  static std::unique_ptr<TPatches> Load(
      const std::string& file, TRangeTable table, const TRangeSettings& settings,
      std::ostream& notes, TModelResults* results, const std::atomic<bool>* cancel = nullptr,
      size_t threads = 1, TMPParser::TBlockColumns* columns = nullptr, bool withResults = false);

  // The smoothed centroid series of `patches`, and the patches with a carrying capacity
  // from `results` when given; a note goes to `notes` when a smoothing window is longer
  // than the years of `file`.
  static TRangeMetrics Measure(const TPatches* patches, const TRangeSettings& settings,
                               const std::string& file, std::ostream& notes,
                               const TModelResults* results = nullptr);

  // The rows of each table, their years labelled by `labels` (TYearLabels::Of of the
  // file) or by the file's own time step. `meanSpeeds`, when not null, receives the mean
  // speed per year of the weighted, low and high centroids over their whole paths (NaN
  // without two positions). The metrics rows read the populations from `metrics.grid`,
  // which Measure made from the same patches; without one they make their own.
  static void MetricRows(const TPatches* patches, const TRangeMetrics& metrics,
                         const TRangeSettings& settings, const TYearLabels& labels,
                         TRowSink& sink, std::array<double, 3>* meanSpeeds = nullptr);
  // Year by year, the patches of a year in `order` (the patches table).
  static void PatchRows(const TPatches* patches, TPatchOrder order, const TYearLabels& labels,
                        TRowSink& sink);
  // Patch by patch in `order`, each patch's years (the long table); with `inputs`, each
  // row gains its patch's carrying capacity and initial abundance from `results`. The
  // reader's own columns (TLongTable) give the same rows faster.
  static void LongRows(const TPatches* patches, const TModelResults& results, TPatchOrder order,
                       const TYearLabels& labels, bool inputs, TRowSink& sink);
  static void TotalRows(const std::string& file, const TModelResults& results,
                        const TRangeSettings& settings, TRowSink& sink);
  static void AboutRow(const std::string& file, const TPatches* patches,
                       const TModelResults& results, const TRangeSettings& settings,
                       TRowSink& sink);
  // The risk curves at the settings' thresholds; a file without replication lines gives
  // NA shares at thresholds given, and no rows at the default ones.
  static void RiskRows(const TModelResults& results, const TRangeSettings& settings,
                       TRowSink& sink);
  // The lines of "Time to cross"; none without them or without the crossing step.
  static void CrossingRows(const std::string& file, const TModelResults& results,
                           const TRangeSettings& settings, TRowSink& sink);
  // The patches in patch-list order with their local occupancy and local extinction
  // (NA where the file gives none) and their first and last occupied years.
  static void PatchSummaryRows(const TPatches* patches, const TModelResults& results,
                               const TYearLabels& labels, TRowSink& sink);
  // The patches in `order` with the fields of their patch lines (from `results`); a field
  // that is missing or does not read as its column's type is NA.
  static void PatchListRows(const TPatches* patches, const TModelResults& results,
                            TPatchOrder order, TRowSink& sink);
  // The setting lines of a file in the program's layout; none for other files.
  // One row a line of "Min.  Max.  Ter.", each column as the file sorts it.
  static void ReplicationRows(const TModelResults& results, TRowSink& sink);
  // The one row of the status table: whether the file holds results, and whether they
  // are complete (results.fault empty).
  static void StatusRow(const TModelResults& results, TRowSink& sink);
  static void SettingRows(const TModelResults& results, TRowSink& sink);

  // The note that cleaning left no patch of `file`.
  static void NoteNothingLeft(std::ostream& notes, const TRangeSettings& settings,
                              const std::string& file);

  // The rows of `table` (not kLong or kAcrossFiles, which throw std::invalid_argument)
  // from what Load gave for `file`.
  static void Rows(const std::string& file, TRangeTable table, const TPatches* patches,
                   const TModelResults& results, const TRangeSettings& settings, TRowSink& sink,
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
