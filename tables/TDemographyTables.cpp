/*
 * Turns a model's stage block into table rows, one table a producer. Each producer returns at once
 * when no demography is present, then makes one row over the caller's columns, which it fills by
 * name and emits again and again. Matrices are flat lists stored row by row, counted from 0 inside
 * and from 1 in the rows. The three tables derived from the stage matrices call Summarise with the
 * same fecundity mask, so their figures rest on the same split. Text cells are views, so the text
 * behind them must last until Emit.
 */
#include "tables/TDemographyTables.h"

#include <string>
#include <vector>

#include "analysis/TStageMatrixTools.h"
#include "tables/TRow.h"

namespace ternwick {

namespace {

// The rows of one matrix of `stages` x `stages` values.
void OneMatrix(TRow& cells, TRowSink& sink, const char* kind, size_t number,
               const std::string* name, const std::vector<double>& values, size_t stages) {
  // Element (i, j) sits at i * stages + j: with 3 stages, i = 1 and j = 2 read values[5] and give
  // row 2, column 3. The caller must pass at least stages * stages values, as no size is checked
  // here.
  for (size_t i = 0; i < stages; ++i) {
    for (size_t j = 0; j < stages; ++j) {
      cells.Set("kind", TCell::Text(kind));
      cells.Set("matrix", TCell::Whole(static_cast<long>(number)));
      // The constraints and catastrophe matrices come with no name, which gives a missing cell
      // rather than an empty text.
      cells.Set("name", name != nullptr ? TCell::Text(*name) : TCell::Missing());
      cells.Set("row", TCell::Whole(static_cast<long>(i + 1)));
      cells.Set("column", TCell::Whole(static_cast<long>(j + 1)));
      cells.Set("value", TCell::Number(values[i * stages + j]));
      cells.Emit(sink);
    }
  }
}

}  // namespace

void TDemographyTables::MatrixRows(const TTableInput& input, TRowSink& sink) {
  const TModelResults& results = input.results;
  const TDemography& d = results.demography;
  if (!d.Present()) return;
  TRow cells(input.columns);
  const size_t s = d.stages;
  // Numbers start again at 1 for each kind, so a matrix is told apart by its kind and number
  // together.
  for (size_t m = 0; m < d.stageMatrices.size(); ++m) {
    OneMatrix(cells, sink, "stage", m + 1, &d.stageMatrices[m].name, d.stageMatrices[m].values, s);
  }
  for (size_t m = 0; m < d.sdMatrices.size(); ++m) {
    OneMatrix(cells, sink, "sd", m + 1, &d.sdMatrices[m].name, d.sdMatrices[m].values, s);
  }
  OneMatrix(cells, sink, "constraints", 1, nullptr, d.constraints, s);
  OneMatrix(cells, sink, "catastrophe1_effects", 1, nullptr, d.catastrophe1Effects, s);
  OneMatrix(cells, sink, "catastrophe2_effects", 1, nullptr, d.catastrophe2Effects, s);
}

void TDemographyTables::StageRows(const TTableInput& input, TRowSink& sink) {
  const TModelResults& results = input.results;
  const TDemography& d = results.demography;
  if (!d.Present()) return;
  TRow cells(input.columns);
  // The stage list, dispersal and catastrophe vectors run in parallel: entry k of each belongs to
  // stage k + 1, so each needs at least d.stages entries.
  for (size_t k = 0; k < d.stages; ++k) {
    const TDemography::Stage& stage = d.stageList[k];
    cells.Set("stage", TCell::Whole(static_cast<long>(k + 1)));
    cells.Set("name", TCell::Text(stage.name));
    cells.Set("weight", TCell::Number(stage.weight));
    cells.Set("exclude", TCell::Logical(stage.exclude));
    cells.Set("basis_for_dd", TCell::Logical(stage.basisForDensityDependence));
    cells.Set("breeding", TCell::Number(stage.breeding));
    cells.Set("relative_dispersal", TCell::Number(d.relativeDispersal[k]));
    cells.Set("catastrophe1_abundance_effect", TCell::Number(d.catastrophe1Abundance[k]));
    cells.Set("catastrophe2_abundance_effect", TCell::Number(d.catastrophe2Abundance[k]));
    cells.Emit(sink);
  }
}

void TDemographyTables::PatchStageRows(const TTableInput& input, TRowSink& sink) {
  const TPatches* patches = input.patches;
  const TModelResults& results = input.results;
  const TDemography& d = results.demography;
  if (!d.Present()) return;
  TRow cells(input.columns);
  const size_t s = d.stages;
  // Line k of the initial abundance is the patch list's line k: the patch of index k.
  for (const TPatch* patch : patches->GetPatchListByIndex()) {
    const long index = patch->GetIndex();
    // The patch's block ends at index * s, and a patch whose block would pass the end gives no
    // rows. With 3 stages and 6 values, index 2 ends at 6 and is kept, while index 3 ends at 9 and
    // is skipped. Testing for an index below 1 first keeps zero and negative values out of the
    // unsigned arithmetic.
    if (index < 1 || static_cast<size_t>(index) * s > d.initialAbundance.size()) continue;
    const size_t first = (static_cast<size_t>(index) - 1) * s;
    for (size_t k = 0; k < s; ++k) {
      cells.Set("patch", TCell::Text(patch->GetName()));
      cells.Set("index", TCell::Whole(index));
      cells.Set("x", TCell::Number(patch->GetX()));
      cells.Set("y", TCell::Number(patch->GetY()));
      cells.Set("stage", TCell::Whole(static_cast<long>(k + 1)));
      cells.Set("initial_abundance", TCell::Number(d.initialAbundance[first + k]));
      cells.Emit(sink);
    }
  }
}

void TDemographyTables::StableStageRows(const TTableInput& input, TRowSink& sink) {
  const TModelResults& results = input.results;
  const TDemography& d = results.demography;
  if (!d.Present()) return;
  TRow cells(input.columns);
  for (size_t m = 0; m < d.stageMatrices.size(); ++m) {
    const TStageMatrixTools::Summary summary = TStageMatrixTools::Summarise(
        d.stageMatrices[m].values, d.stages,
        TStageMatrixTools::FecundityMask(d.constraints, d.stages));
    for (size_t k = 0; k < d.stages; ++k) {
      cells.Set("matrix", TCell::Whole(static_cast<long>(m + 1)));
      cells.Set("stage", TCell::Whole(static_cast<long>(k + 1)));
      // A vector shorter than the stage count leaves missing cells, so each matrix still gives a
      // row for every stage.
      cells.Set("stable_stage", k < summary.stableStage.size()
                                    ? TCell::Number(summary.stableStage[k])
                                    : TCell::Missing());
      cells.Set("reproductive_value", k < summary.reproductiveValue.size()
                                          ? TCell::Number(summary.reproductiveValue[k])
                                          : TCell::Missing());
      cells.Emit(sink);
    }
  }
}

void TDemographyTables::ElasticityRows(const TTableInput& input, TRowSink& sink) {
  const TModelResults& results = input.results;
  const TDemography& d = results.demography;
  if (!d.Present()) return;
  TRow cells(input.columns);
  const size_t n = d.stages;
  for (size_t m = 0; m < d.stageMatrices.size(); ++m) {
    const std::vector<double>& a = d.stageMatrices[m].values;
    const TStageMatrixTools::Summary summary =
        TStageMatrixTools::Summarise(a, n, TStageMatrixTools::FecundityMask(d.constraints, n));
    std::vector<double> sensitivity, elasticity;
    // Takes the summary of this same matrix, so it has to follow Summarise; both vectors are new
    // for each matrix and carry nothing over.
    TStageMatrixTools::Sensitivities(a, n, summary, sensitivity, elasticity);
    // The second bound stops at the end of a matrix with fewer than n * n values. The place comes
    // back from k by division: with n = 3, k = 5 is row 5 / 3 + 1 = 2 and column 5 % 3 + 1 = 3.
    for (size_t k = 0; k < n * n && k < a.size(); ++k) {
      cells.Set("matrix", TCell::Whole(static_cast<long>(m + 1)));
      cells.Set("row", TCell::Whole(static_cast<long>(k / n + 1)));
      cells.Set("column", TCell::Whole(static_cast<long>(k % n + 1)));
      cells.Set("value", TCell::Number(a[k]));
      cells.Set("fecundity", TCell::Logical(summary.fecundity[k]));
      cells.Set("sensitivity", k < sensitivity.size() ? TCell::Number(sensitivity[k])
                                                      : TCell::Missing());
      cells.Set("elasticity", k < elasticity.size() ? TCell::Number(elasticity[k])
                                                    : TCell::Missing());
      cells.Emit(sink);
    }
  }
}

void TDemographyTables::MatrixSummaryRows(const TTableInput& input, TRowSink& sink) {
  const TModelResults& results = input.results;
  const TDemography& d = results.demography;
  if (!d.Present()) return;
  TRow cells(input.columns);
  for (size_t m = 0; m < d.stageMatrices.size(); ++m) {
    const TDemography::Matrix& matrix = d.stageMatrices[m];
    const TStageMatrixTools::Summary summary = TStageMatrixTools::Summarise(
        matrix.values, d.stages, TStageMatrixTools::FecundityMask(d.constraints, d.stages));
    // The elements taken as fecundities, as "(1,4) (2,1)"; the cell views the text.
    std::string fecundities;
    // With 4 stages, k = 3 gives (1,4) and k = 4 gives (2,1); the leading space is added only once
    // the text holds an element.
    for (size_t k = 0; k < summary.fecundity.size(); ++k) {
      if (!summary.fecundity[k]) continue;
      fecundities += (fecundities.empty() ? "(" : " (") + std::to_string(k / d.stages + 1) + "," +
                     std::to_string(k % d.stages + 1) + ")";
    }
    cells.Set("matrix", TCell::Whole(static_cast<long>(m + 1)));
    cells.Set("name", TCell::Text(matrix.name));
    cells.Set("survival_multiplier", TCell::Number(matrix.survivalMultiplier));
    cells.Set("fecundity_multiplier", TCell::Number(matrix.fecundityMultiplier));
    cells.Set("lambda", TCell::Number(summary.lambda));
    cells.Set("net_reproductive_rate", TCell::Number(summary.netReproductiveRate));
    cells.Set("generation_time", TCell::Number(summary.generationTime));
    cells.Set("generation_time_r0", TCell::Number(summary.generationTimeR0));
    cells.Set("survival_radius", TCell::Number(summary.survivalRadius));
    cells.Set("damping_ratio", TCell::Number(summary.dampingRatio));
    // A matrix without fecundities gives an empty text here, not a missing cell.
    cells.Set("fecundities", TCell::Text(fecundities));
    cells.Emit(sink);
  }
}

}  // namespace ternwick
