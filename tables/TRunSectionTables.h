#pragma once

#include "model/TModelResults.h"
#include "model/TPatches.h"
#include "tables/TYearLabels.h"
#include "tables/TRowSink.h"
#include "tables/TTableDeclaration.h"

namespace ternwick {

// The producers of the tables of the results' last sections (final-stages, harvest and
// stage-abundances), from what the reader keeps in the results. A file without results,
// or without the section, gives no rows.
class TRunSectionTables {
 public:
  // One row a patch and stage, in patch-list order: the stage's abundance at the last
  // time step ("Final stage abundances").
  static void FinalStageRows(const TTableInput& input, TRowSink& sink);
  // The run's total harvest (time step NA), then one row a yearly line ("Harvest").
  static void HarvestRows(const TTableInput& input, TRowSink& sink);
  // One row a patch, line and stage of "Average stage abundances", as written; the year of
  // a line follows TModelResults::StageAverageStep, NA where its step is not known.
  static void StageAbundanceRows(const TTableInput& input, TRowSink& sink);
};

}  // namespace ternwick
