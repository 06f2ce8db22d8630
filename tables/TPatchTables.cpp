/*
 * Turns the patches, and the records kept for them in TModelResults, into table rows: each
 * producer lists the patches through InOrder, fills a TRow cell by cell and emits it to the sink.
 * A patch finds its line or series entry at its index less one, so an index of 0 or past the end
 * gives empty text or missing cells rather than another patch's values. The tables by year write
 * calendar years through TYearLabels but look populations up by the file's own years.
 */
#include "tables/TPatchTables.h"

#include "analysis/TCentroidTools.h"
#include "model/TPatchFields.h"
#include "model/TPatchLine.h"
#include "tables/TRow.h"
#include "tables/TYearLabels.h"

namespace ternwick {

namespace {

TCell IndexCell(const TPatch* patch) {
  return patch->GetIndex() > 0 ? TCell::Whole(patch->GetIndex()) : TCell::Missing();
}

}  // namespace

std::vector<const TPatch*> TPatchTables::InOrder(const TPatches* patches, TPatchOrder order) {
  return order == TPatchOrder::kIndex ? patches->GetPatchListByIndex() : patches->GetPatchList();
}

void TPatchTables::PatchRows(const TTableInput& input, TRowSink& sink) {
  const TPatches* patches = input.patches;
  const TPatchOrder order = input.settings.order;
  const TYearLabels labels = TYearLabels::Of(input.file, input.results, input.settings);
  const std::vector<const TPatch*> list = InOrder(patches, order);
  size_t rows = 0;
  // The loop below emits one row for each year a patch holds, so patches with 10, 10 and 8 years
  // announce 28 rows. A change to which rows are skipped must change this sum too.
  for (const TPatch* patch : list) rows += static_cast<size_t>(patch->GetNumYears());
  sink.Expect(rows);
  TRow cells(input.columns);
  const size_t at[] = {cells.Handle("year"),     cells.Handle("patch"), cells.Handle("index"),
                       cells.Handle("x"),        cells.Handle("y"),     cells.Handle("population"),
                       cells.Handle("sd"),       cells.Handle("min"),   cells.Handle("max"),
                       cells.Handle("time_step")};
  for (const long year : TCentroidTools::MakeYearList(patches)) {
    for (const TPatch* patch : list) {
      const double* population = patch->FindYear(year);
      // A year of the file that this patch lacks gives no row at all, not a row of missing cells.
      if (population == nullptr) continue;
      const TYearStatistics statistics = patch->GetStatistics(year);
      cells.Set(at[0], TCell::Whole(labels.Year(year)));
      cells.Set(at[9], TCell::Whole(labels.Step(year)));
      cells.Set(at[1], TCell::Text(patch->GetName()));
      cells.Set(at[2], IndexCell(patch));
      cells.Set(at[3], TCell::Number(patch->GetX()));
      cells.Set(at[4], TCell::Number(patch->GetY()));
      cells.Set(at[5], TCell::Number(*population));
      cells.Set(at[6], TCell::Number(statistics.sd));
      cells.Set(at[7], TCell::Number(statistics.min));
      cells.Set(at[8], TCell::Number(statistics.max));
      cells.Emit(sink);
    }
  }
}

namespace {

// The long table's rows, with each patch's carrying capacity and initial abundance when
// `inputs`.
void Long(const TTableInput& input, bool inputs, TRowSink& sink) {
  const TModelResults& results = input.results;
  const TYearLabels labels = TYearLabels::Of(input.file, input.results, input.settings);
  TRow cells(input.columns);
  for (const TPatch* patch : TPatchTables::InOrder(input.patches, input.settings.order)) {
    const size_t line = static_cast<size_t>(patch->GetIndex() - 1);
    const std::string_view text =
        line < results.patchLines.size() ? results.patchLines[line] : std::string_view();
    for (const long year : patch->GetYearList()) {
      const TYearStatistics statistics = patch->GetStatistics(year);
      cells.Set("patch", TCell::Text(patch->GetName()));
      cells.Set("index", IndexCell(patch));
      cells.Set("x", TCell::Number(patch->GetX()));
      cells.Set("y", TCell::Number(patch->GetY()));
      cells.Set("year", TCell::Whole(labels.Year(year)));
      cells.Set("time_step", TCell::Whole(labels.Step(year)));
      cells.Set("population", TCell::Number(patch->GetYear(year)));
      cells.Set("sd", TCell::Number(statistics.sd));
      cells.Set("min", TCell::Number(statistics.min));
      cells.Set("max", TCell::Number(statistics.max));
      // These two columns belong only to the table with inputs, so their names are not looked up
      // otherwise. The values are the patch's own, the same in each of its rows.
      if (inputs) {
        cells.Set("carrying_capacity", TCell::Number(TPatchLine::Number(TPatchLine::Field(
                                           text, TPatchFields::Position("carrying_capacity")))));
        cells.Set("initial_abundance", TCell::Number(TPatchLine::Number(TPatchLine::Field(
                                           text, TPatchFields::Position("initial_abundance")))));
      }
      cells.Emit(sink);
    }
  }
}

}  // namespace

void TPatchTables::LongRows(const TTableInput& input, TRowSink& sink) { Long(input, false, sink); }

void TPatchTables::LongInputRows(const TTableInput& input, TRowSink& sink) {
  Long(input, true, sink);
}

void TPatchTables::PatchSummaryRows(const TTableInput& input, TRowSink& sink) {
  const TPatches* patches = input.patches;
  const TModelResults& results = input.results;
  // A file saved before it was run gives no rows.
  if (results.timeSteps == 0 && TCentroidTools::MakeYearList(patches).empty()) return;
  const TYearLabels labels = TYearLabels::Of(input.file, input.results, input.settings);
  TRow cells(input.columns);
  // A series' four numbers of the patch of `index` into the columns `prefix`_mean ...
  auto put = [&cells](const TModelResults::Series& series, long index, const std::string& prefix) {
    const size_t at = static_cast<size_t>(index - 1);
    // Also false for a series that ends before this patch. The four vectors are read at one
    // position, so they must all be as long as Size says.
    const bool given = index > 0 && at < series.Size();
    const std::pair<const char*, const std::vector<double>*> columns[] = {
        {"mean", &series.mean}, {"sd", &series.sd}, {"min", &series.min}, {"max", &series.max}};
    for (const auto& column : columns) {
      cells.Set(prefix + column.first,
                given ? TCell::Maybe((*column.second)[at]) : TCell::Missing());
    }
  };
  for (const TPatch* patch : InOrder(patches, TPatchOrder::kIndex)) {
    cells.Set("patch", TCell::Text(patch->GetName()));
    cells.Set("index", IndexCell(patch));
    cells.Set("x", TCell::Number(patch->GetX()));
    cells.Set("y", TCell::Number(patch->GetY()));
    put(results.localOccupancy, patch->GetIndex(), "local_occupancy_");
    put(results.localExtinctionDuration, patch->GetIndex(), "local_extinction_duration_");
    const std::vector<long> years = patch->GetYearList();
    // Runs parallel to `years`: populations[k] is the value of years[k].
    const double* populations = patch->GetPopulations();
    TCell first = TCell::Missing();
    TCell last = TCell::Missing();
    for (size_t k = 0; k < years.size(); ++k) {
      // With populations 0, 5, 0, 3 in 2001 to 2004, and only the zeros not occupying, `first` is
      // set once, to 2002, and `last` is overwritten up to 2004; a patch that is never occupied
      // keeps both missing. The test is TPatch's own, not the settings' `occupiedAbove`.
      if (!TPatch::IsOccupying(populations[k])) continue;
      if (first.kind == TCell::kMissing) first = TCell::Whole(labels.Year(years[k]));
      last = TCell::Whole(labels.Year(years[k]));
    }
    cells.Set("first_occupied_year", first);
    cells.Set("last_occupied_year", last);
    cells.Emit(sink);
  }
}

void TPatchTables::PatchListRows(const TTableInput& input, TRowSink& sink) {
  const TPatches* patches = input.patches;
  const TModelResults& results = input.results;
  const TPatchOrder order = input.settings.order;
  const std::vector<TTableColumn>& columns = input.columns;
  TRow cells(columns);
  const size_t patch = cells.Handle("patch"), index = cells.Handle("index"), x = cells.Handle("x"),
               y = cells.Handle("y"), extra = cells.Handle("extra");
  // Fields 4 to 27 of a line fill the columns named as TPatchLine names them, a series
  // field its `_file` column too; the 28th (the rest of the line) fills `extra`.
  std::vector<size_t> field(TPatchLine::kFields - 1, 0), file(TPatchLine::kFields - 1, 0);
  // Counted from 0, so k runs from 3 to 26. The entries below 3 stay 0 and are not read. A 0 left
  // in `file` could pass for a handle, so `file[k]` is used only under the same IsSeriesField test
  // that fills it.
  for (size_t k = 3; k + 1 < TPatchLine::kFields; ++k) {
    field[k] = cells.Handle(TPatchLine::FieldName(k));
    if (TPatchLine::IsSeriesField(k)) {
      file[k] = cells.Handle(std::string(TPatchLine::FieldName(k)) + "_file");
    }
  }
  for (const TPatch* listed : InOrder(patches, order)) {
    cells.Set(patch, TCell::Text(listed->GetName()));
    cells.Set(index, IndexCell(listed));
    cells.Set(x, TCell::Number(listed->GetX()));
    cells.Set(y, TCell::Number(listed->GetY()));
    const size_t at = static_cast<size_t>(listed->GetIndex() - 1);
    // The views point into the patch line, which must stay alive and unchanged while the row is
    // filled. A patch without a line has no fields.
    const std::vector<std::string_view> fields =
        listed->GetIndex() > 0 && at < results.patchLines.size()
            ? TPatchLine::Fields(results.patchLines[at])
            : std::vector<std::string_view>();
    // A line may end early: a field past its end reads as empty text instead of out of range.
    auto of = [&fields](size_t k) { return k < fields.size() ? fields[k] : std::string_view(); };
    for (size_t k = 3; k + 1 < TPatchLine::kFields; ++k) {
      // The handle serves as an index into `columns`, so a handle must be the column's position
      // there.
      const TCell::Kind kind = columns[field[k]].kind;
      // A negative result becomes a missing cell, 1 becomes true and anything else false. It is
      // worked out for each field but used only where the column is logical.
      const int logical = TPatchLine::Logical(of(k));
      cells.Set(field[k], kind == TCell::kText ? TCell::TextOrMissing(of(k))
                          : kind == TCell::kLogical
                              ? (logical < 0 ? TCell::Missing() : TCell::Logical(logical == 1))
                              : TCell::Maybe(TPatchLine::Number(of(k))));
      if (TPatchLine::IsSeriesField(k)) {
        cells.Set(file[k], TCell::TextOrMissing(TPatchLine::SeriesFile(of(k))));
      }
    }
    cells.Set(extra, TCell::TextOrMissing(of(TPatchLine::kFields - 1)));
    cells.Emit(sink);
  }
}

}  // namespace ternwick
