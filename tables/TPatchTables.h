#pragma once

#include <vector>

#include "model/TPatches.h"
#include "tables/TRangeSettings.h"
#include "tables/TRowSink.h"
#include "tables/TTableDeclaration.h"

namespace ternwick {

// The producers of the tables with a row a patch, or a patch and year: the patches table,
// the long table, the patch summary and the patch list. Holds no state.
class TPatchTables {
 public:
  // The patches of `patches` (borrowed) in `order`.
  static std::vector<const TPatch*> InOrder(const TPatches* patches, TPatchOrder order);

  // Year by year, the patches of a year in the settings' order.
  static void PatchRows(const TTableInput& input, TRowSink& sink);
  // Patch by patch in the settings' order, each patch's years (the long table). The
  // reader's own columns (TLongTable) give the same rows faster.
  static void LongRows(const TTableInput& input, TRowSink& sink);
  // The long table whose rows gain their patch's carrying capacity and initial abundance.
  static void LongInputRows(const TTableInput& input, TRowSink& sink);
  // The patches in patch-list order with their local occupancy and local extinction
  // (NA where the file gives none) and their first and last occupied years.
  static void PatchSummaryRows(const TTableInput& input, TRowSink& sink);
  // The patches in the settings' order with the fields of their patch lines; a field
  // that is missing or does not read as its column's type is NA.
  static void PatchListRows(const TTableInput& input, TRowSink& sink);
};

}  // namespace ternwick
