#pragma once

#include "model/TModelResults.h"
#include "model/TPatches.h"
#include "tables/TRowSink.h"
#include "tables/TTableDeclaration.h"

namespace ternwick {

// The producers of the stage block's tables (matrices, stages, patch-stages and
// matrix-summary), from the demography the reader keeps in the results. A file without
// a stage block (not in the program's layout) gives no rows.
class TDemographyTables {
 public:
  // One row an element of every stage, sd, constraints and catastrophe matrix.
  static void MatrixRows(const TTableInput& input, TRowSink& sink);
  // One row a stage.
  static void StageRows(const TTableInput& input, TRowSink& sink);
  // One row a patch and stage, in patch-list order.
  static void PatchStageRows(const TTableInput& input, TRowSink& sink);
  // One row a stage matrix: its lambda, R0 and generation time.
  // One row a stage matrix and stage: w and v of the matrix as written.
  static void StableStageRows(const TTableInput& input, TRowSink& sink);

  // One row a stage matrix element: its value, whether it is a fecundity, and lambda's
  // sensitivity and elasticity to it.
  static void ElasticityRows(const TTableInput& input, TRowSink& sink);

  static void MatrixSummaryRows(const TTableInput& input, TRowSink& sink);
};

}  // namespace ternwick
