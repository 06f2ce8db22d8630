/*
 * Turns the flat arrays of the results' last sections into table rows. The two stage tables walk
 * one running index and get patch, line and stage from it by division and remainder, so the
 * nesting of the arrays, with the stage running fastest and the patch slowest, also sets the order
 * of the rows. Each producer refills a single TRow and emits it once a row.
 */
#include "tables/TRunSectionTables.h"

#include <string>
#include <vector>

#include "tables/TRow.h"
#include "tables/TYearLabels.h"

namespace ternwick {

namespace {

// The patches' names by index (index 1 first); NA past the patch list.
std::vector<const TPatch*> ByIndex(const TPatches* patches) {
  // Slot i holds the patch of index i + 1, whatever the order of the list. An index that no patch
  // has leaves a null slot, and of two patches with the same index the later one stays. The
  // pointers are borrowed from `patches`.
  std::vector<const TPatch*> byIndex;
  for (const TPatch* patch : patches->GetPatchListByIndex()) {
    const long index = patch->GetIndex();
    if (index < 1) continue;
    if (static_cast<size_t>(index) > byIndex.size()) byIndex.resize(static_cast<size_t>(index));
    byIndex[static_cast<size_t>(index) - 1] = patch;
  }
  return byIndex;
}

// Covers both ways a name can be missing: a slot past the end and a null slot in between.
TCell PatchName(const std::vector<const TPatch*>& byIndex, size_t slot) {
  return slot < byIndex.size() && byIndex[slot] != nullptr ? TCell::Text(byIndex[slot]->GetName())
                                                           : TCell::Missing();
}

}  // namespace

void TRunSectionTables::FinalStageRows(const TTableInput& input, TRowSink& sink) {
  const TPatches* patches = input.patches;
  const TModelResults& results = input.results;
  const size_t stages = results.demography.stages;
  const TModelResults::Series& final = results.finalStages;
  if (stages == 0 || final.Size() == 0) return;
  const std::vector<const TPatch*> byIndex = ByIndex(patches);
  TRow cells(input.columns);
  // With 3 stages, k = 7 gives slot 7 / 3 = 2, the patch of index 3, and stage 7 % 3 + 1 = 2. The
  // test for zero stages above keeps both divisions defined.
  for (size_t k = 0; k < final.Size(); ++k) {
    cells.Set("patch", PatchName(byIndex, k / stages));
    cells.Set("stage", TCell::Whole(static_cast<long>(k % stages) + 1));
    cells.Set("mean", TCell::Number(final.mean[k]));
    cells.Set("sd", TCell::Number(final.sd[k]));
    cells.Set("min", TCell::Number(final.min[k]));
    cells.Set("max", TCell::Number(final.max[k]));
    cells.Emit(sink);
  }
}

void TRunSectionTables::HarvestRows(const TTableInput& input, TRowSink& sink) {
  const TModelResults& results = input.results;
  if (results.harvest.Size() == 0) return;
  TRow cells(input.columns);
  auto emit = [&cells, &sink](TCell step, const TModelResults::Series& series, size_t k) {
    cells.Set("time_step", step);
    cells.Set("mean", TCell::Number(series.mean[k]));
    cells.Set("sd", TCell::Number(series.sd[k]));
    cells.Set("min", TCell::Number(series.min[k]));
    cells.Set("max", TCell::Number(series.max[k]));
    cells.Emit(sink);
  };
  // The total is entry 0 of its own series, which the early return has shown to exist. The yearly
  // rows take their step from harvestSteps at the same k, so that list must run parallel to
  // harvestByStep.
  emit(TCell::Missing(), results.harvest, 0);
  for (size_t k = 0; k < results.harvestByStep.Size(); ++k) {
    emit(TCell::Whole(static_cast<long>(results.harvestSteps[k])), results.harvestByStep, k);
  }
}

void TRunSectionTables::StageAbundanceRows(const TTableInput& input, TRowSink& sink) {
  const TPatches* patches = input.patches;
  const TModelResults& results = input.results;
  const TYearLabels labels = TYearLabels::Of(input.file, input.results, input.settings);
  const TModelResults::StageAverages& averages = results.stageAverages;
  const size_t stages = results.demography.stages;
  const size_t steps = static_cast<size_t>(averages.steps);
  // The size must match exactly, since the loop trusts it to split k. It also rules out a division
  // by zero: with steps = 0 only an empty array passes, and then the loop does not run.
  if (stages == 0 || averages.mean.size() != static_cast<size_t>(averages.patches) * steps * stages) {
    return;
  }
  const std::vector<const TPatch*> byIndex = ByIndex(patches);
  TRow cells(input.columns);
  for (size_t k = 0; k < averages.mean.size(); ++k) {
    const size_t line = k / stages;
    const long step = results.StageAverageStep(static_cast<long>(line % steps));
    cells.Set("patch", PatchName(byIndex, line / steps));
    cells.Set("year", step > 0 ? TCell::Whole(labels.Year(labels.ReadYear(step))) : TCell::Missing());
    cells.Set("time_step", step > 0 ? TCell::Whole(step) : TCell::Missing());
    cells.Set("stage", TCell::Whole(static_cast<long>(k % stages) + 1));
    cells.Set("mean", TCell::Number(averages.mean[k]));
    cells.Emit(sink);
  }
}

}  // namespace ternwick
