#pragma once

#include "tables/TRowSink.h"
#include "tables/TTableDeclaration.h"

namespace ternwick {

// The producers of the tables of a run's results as a whole (totals, the about record,
// risk, quasi-extinction, replications, status) and of its setting lines. Holds no state.
class TResultTables {
 public:
  // One row a time step of the file's own totals and occupancy.
  static void TotalRows(const TTableInput& input, TRowSink& sink);
  // The about record's one row.
  static void AboutRow(const TTableInput& input, TRowSink& sink);
  // The about record as the table's producer: AboutRow, then a note when the generation
  // time fell back to 0. Throws TArgumentError for a file with results and no start year.
  static void AboutRecord(const TTableInput& input, TRowSink& sink);
  // The risk curves at the settings' thresholds; a file without replication lines gives
  // NA shares at thresholds given, and no rows at the default ones. A file saved before it
  // was run gives no rows.
  static void RiskRows(const TTableInput& input, TRowSink& sink);
  // The lines of "Time to cross"; none without them or without the crossing step.
  static void CrossingRows(const TTableInput& input, TRowSink& sink);
  // One row a line of "Min.  Max.  Ter.", each column as the file sorts it.
  static void ReplicationRows(const TTableInput& input, TRowSink& sink);
  // The one row of the status table: whether the file holds results, and whether they
  // are complete (results.fault empty).
  static void StatusRow(const TTableInput& input, TRowSink& sink);
  // The setting lines of a file in the program's layout; none for other files.
  static void SettingRows(const TTableInput& input, TRowSink& sink);
};

}  // namespace ternwick
