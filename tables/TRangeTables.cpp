/*
 * Makes the tables of a model file in two steps: Load reads the file as far as the table's
 * declaration in the catalog asks, and Rows passes the patches and results to the declaration's
 * producer, which writes to a sink. Produce runs both for one file, and Table collects the rows of
 * the second step in a builder. The summary across files takes another path: KeepAcrossFiles adds
 * rows one by one to a TAcrossFiles, and AcrossFilesRows writes it out once they are all in. No
 * state is held between calls, so the caller carries what Load gave on to Rows.
 */
#include "tables/TRangeTables.h"

#include <cmath>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "model/TArgumentTools.h"
#include "model/TError.h"
#include "tables/TModelLoader.h"
#include "tables/TRow.h"
#include "tables/TYearLabels.h"

namespace ternwick {

std::vector<TTableColumn> TRangeTables::ColumnsOf(TRangeTable table,
                                                  const TRangeSettings& settings) {
  std::vector<TTableColumn> columns;
  for (const TTableColumn& column : TTableCatalog::Of(table).columns) {
    if (column.repeat == TColumnRepeat::kOnce) {
      columns.push_back(column);
      continue;
    }
    // Without a bearing the along columns are left out altogether rather than filled with missing
    // cells.
    if (column.repeat == TColumnRepeat::kPerQuantileAlong && !settings.hasAlong) continue;
    // One copy per quantile, in the order of the settings: "x_qNN" with 0.05, 0.5 and 0.95 becomes
    // x_q05, x_q50 and x_q95. A repeated column must have "NN" in its name, since `replace` throws
    // std::out_of_range when `find` gives npos.
    for (const double q : settings.quantiles) {
      TTableColumn one = column;
      one.name.replace(one.name.find("NN"), 2, TRangeSettings::QuantileDigits(q));
      // The copy stands for one column now, so it must not be expanded again.
      one.repeat = TColumnRepeat::kOnce;
      columns.push_back(std::move(one));
    }
  }
  return columns;
}

bool TRangeTables::StartYearOptional(TRangeTable table) {
  const TTableDeclaration& declaration = TTableCatalog::Of(table);
  return !declaration.HasYears() || declaration.needs.startYearWithResultsOnly;
}

std::unique_ptr<TPatches> TRangeTables::Load(const TLoadRequest& request,
                                             const TRangeSettings& settings, std::ostream& notes,
                                             TModelResults* results) {
  TArgumentTools::RequireNotNull(results, "TRangeTables::Load", "results");
  const TTableDeclaration& table = TTableCatalog::Of(request.table);
  const std::string& file = request.file;
  // Only the patch tables and the pictures show each patch's sd, minimum and maximum.
  results->withPatchStatistics = request.withStatistics || table.needs.patchStatistics;
  const TMPParser::TFileKinds kinds = settings.regularFilesOnly
                                          ? TMPParser::TFileKinds::kRegularFile
                                          : TMPParser::TFileKinds::kAnyFile;
  if (table.needs.faultsAsRows) {
    // The status of a file is a row whatever its results: a fault of the file is kept
    // with what was read before it, and the notes are the row's own.
    std::ostringstream quiet;
    // Only a TFormatError becomes a row; other exceptions pass to the caller. An empty patch list
    // is returned with the fault so that the producer still gets an object, and this branch leaves
    // before any scaling or cleaning.
    try {
      return TModelLoader::Load(file, settings.startYear, quiet, results, request.cancel, 1,
                                nullptr, kinds);
    } catch (const TFormatError& fault) {
      results->fault = fault.what();
      return std::make_unique<TPatches>();
    }
  }
  // A table that does not need results never notes their absence; its other notes pass.
  std::ostringstream own;
  // Decides two things below: whether notes go straight out or are held back in `own` for
  // filtering, and whether damaged results are fatal.
  const bool results_needed = table.needs.results || request.withStatistics;
  std::unique_ptr<TPatches> patches;
  try {
    patches = TModelLoader::Load(file, settings.startYear, results_needed ? notes : own, results,
                                 request.cancel, request.threads, request.columns, kinds);
  } catch (const TCancelledError&) {
    // This and the next handler stand ahead of the general one so that a cancelled reading or a
    // file error is passed on as it is and never leads to a second reading.
    throw;
  } catch (const TFileError&) {
    throw;
  } catch (const std::runtime_error& failure) {
    // A table of inputs reads the inputs of a run whose results are damaged (a run cut
    // short), and says so; every table of results still refuses them.
    if (results_needed || request.columns != nullptr) throw;
    // LoadInputs gives a plain pointer, which `patches` takes over. When it is null, the `throw`
    // after it sends on the first failure, since the handler is still active.
    patches.reset(TMPParser::LoadInputs(file, settings.startYear, results, kinds));
    if (!patches) throw;
    notes << "Note: the results of " << file << " are damaged, so its inputs were read "
          << "without them (" << failure.what() << ")\n";
  }
  if (!results_needed) {
    // The held notes are passed on line by line, except the one on absent results. It is known by
    // its wording, so a change to that message must be made here too.
    std::istringstream lines(own.str());
    for (std::string line; std::getline(lines, line);) {
      if (line.find(" holds no simulation results ") == std::string::npos) notes << line << '\n';
    }
  }
  // A table of years whose time step is not a whole number of years labels a year a step.
  if (results->timeSteps > 0 && table.HasYears()) {
    // Steps that are not whole years still give a table; the fault of the labels becomes a note,
    // not an error.
    const TYearLabels labels = TYearLabels::Of(file, *results, settings);
    if (!labels.Fault().empty()) {
      notes << "Note: " << labels.Fault() << ", so its years count time steps from the start "
            << "year\n";
    }
  }
  if (settings.scaled) {
    for (TPatch* patch : patches->GetPatchList()) {
      // Patches are moved in place, so this may run only once for each load: with a cell size of
      // 0.5, a patch at (3, 4) moves to (1.5, 2), and a second pass would halve it again.
      patch->MoveTo(patch->GetX() * settings.cellSize, patch->GetY() * settings.cellSize);
    }
  }
  if (settings.clean && request.columns == nullptr) {
    const long before = patches->GetNumPatches();
    // CleanPatches runs before `reset` frees the old list, so it can still read the patches it is
    // given; `patches` then owns the result.
    patches.reset(TCentroidTools::CleanPatches(patches.get(), settings.cleanRun));
    // The count from before keeps the note from blaming cleaning for a file that had no patches to
    // begin with.
    if (before > 0 && patches->GetNumPatches() == 0) NoteNothingLeft(notes, settings, file);
  }
  return patches;
}

void TRangeTables::NoteNothingLeft(std::ostream& notes, const TRangeSettings& settings,
                                   const std::string& file) {
  notes << "Note: --clean " << settings.cleanRun << " leaves no patch of " << file
        << ", so its table is empty\n";
}

std::vector<TTableColumn> TRangeTables::AcrossFilesColumns(const TTableDeclaration& source) {
  // The first `keys` columns of the source are its key. A source with 2 keys and 6 columns gives
  // those 2, followed by the summary's own columns.
  std::vector<TTableColumn> columns(source.columns.begin(),
                                    source.columns.begin() + static_cast<long>(source.keys));
  const std::vector<TTableColumn>& summary = TTableCatalog::Of(TRangeTable::kAcrossFiles).columns;
  columns.insert(columns.end(), summary.begin(), summary.end());
  return columns;
}

void TRangeTables::KeepAcrossFiles(const TTableDeclaration& source, const std::vector<TCell>& cells,
                                   TAcrossFiles& across) {
  TAcrossFiles::Key key;
  std::vector<double> numbers;
  for (size_t i = 0; i < cells.size() && i < source.columns.size(); ++i) {
    const TCell& cell = cells[i];
    // A missing or text cell counts as NaN, which holds its place in the list so that later
    // numbers keep their positions.
    const double number = cell.kind == TCell::kWhole    ? static_cast<double>(cell.whole)
                          : cell.kind == TCell::kNumber ? cell.number
                                                        : std::nan("");
    // The declared kind of the column decides, not that of the cell: a missing cell in a number
    // column still adds an entry, so each row of a source gives numbers in the same order.
    const TCell::Kind kind = source.columns[i].kind;
    if (i < source.keys) {
      key.push_back({cell.kind == TCell::kMissing, number, std::string(cell.text)});
    } else if (kind == TCell::kWhole || kind == TCell::kNumber) {
      numbers.push_back(number);
    }
  }
  across.Add(key, numbers);
}

void TRangeTables::AcrossFilesRows(const TTableDeclaration& source, const TAcrossFiles& across,
                                   TRowSink& sink) {
  std::vector<std::string> metrics;
  // The same choice of columns in the same order as in KeepAcrossFiles, so that position c names
  // the right metric. With a key, a number, a text and a whole column, the metrics are the second
  // and fourth, and c = 1 is the fourth. Change both loops together.
  for (size_t i = source.keys; i < source.columns.size(); ++i) {
    const TCell::Kind kind = source.columns[i].kind;
    if (kind == TCell::kWhole || kind == TCell::kNumber) metrics.push_back(source.columns[i].name);
  }
  const std::vector<TTableColumn> columns = AcrossFilesColumns(source);
  TRow cells(columns);
  across.ForEach([&](const TAcrossFiles::Key& key, size_t c, const TAcrossFiles::Summary& s) {
    if (c >= metrics.size()) return;
    // The key's cells lead, in the key columns of the source table.
    for (size_t k = 0; k < key.size() && k < source.keys; ++k) {
      const TCell::Kind kind = source.columns[k].kind;
      // The key kept every number as a double, so the kind of the source column is used to turn it
      // back into a whole, number or text cell.
      cells.Set(k, key[k].missing          ? TCell::Missing()
                   : kind == TCell::kText  ? TCell::Text(key[k].text)
                   : kind == TCell::kWhole ? TCell::Whole(static_cast<long>(key[k].number))
                                           : TCell::Number(key[k].number));
    }
    // Without a value there is no minimum, maximum or quantile to show, so these cells are missing
    // while n says 0.
    const bool any = s.n > 0;
    cells.Set("metric", TCell::Text(metrics[c]));
    cells.Set("n", TCell::Whole(static_cast<long>(s.n)));
    cells.Set("mean", TCell::Maybe(s.mean));
    cells.Set("sd", TCell::Maybe(s.sd));
    cells.Set("min", any ? TCell::Number(s.min) : TCell::Missing());
    cells.Set("q025", any ? TCell::Number(s.q025) : TCell::Missing());
    cells.Set("median", any ? TCell::Number(s.median) : TCell::Missing());
    cells.Set("q975", any ? TCell::Number(s.q975) : TCell::Missing());
    cells.Set("max", any ? TCell::Number(s.max) : TCell::Missing());
    cells.Emit(sink);
  });
}

void TRangeTables::Produce(const std::string& file, TRangeTable table,
                           const TRangeSettings& settings, TRowSink& sink, std::ostream& notes,
                           const std::atomic<bool>* cancel) {
  // Checked before Load, so that a table which cannot come from one file fails without reading it,
  // and with an error about the argument.
  if (TTableCatalog::Of(table).producer == nullptr) {
    throw TArgumentError(
        "The across-files table summarises many files' tables; it has no rows of one file");
  }
  TModelResults results;
  TLoadRequest request{file, table};
  request.cancel = cancel;
  // Load fills `results`, which Rows then reads, so it has to come first.
  const std::unique_ptr<TPatches> patches = Load(request, settings, notes, &results);
  Rows(file, table, patches.get(), results, settings, sink, notes);
}

TTable TRangeTables::Table(const std::string& file, TRangeTable table, const TPatches* patches,
                           const TModelResults& results, const TRangeSettings& settings,
                           std::ostream& notes) {
  // The builder is the sink that Rows writes to. Its columns come from the same ColumnsOf call
  // that Rows makes, so cells and columns agree only if both get the same settings.
  TTable::Builder builder(ColumnsOf(table, settings));
  Rows(file, table, patches, results, settings, builder, notes);
  return builder.Take();
}

void TRangeTables::Rows(const std::string& file, TRangeTable table, const TPatches* patches,
                        const TModelResults& results, const TRangeSettings& settings,
                        TRowSink& sink, std::ostream& notes) {
  const TTableDeclaration& declaration = TTableCatalog::Of(table);
  if (declaration.producer == nullptr) {
    throw std::invalid_argument("TRangeTables::Rows: the " + declaration.name +
                                " table is not made from one file");
  }
  // The producer gets the expanded columns, with one name per quantile, not the declaration's own
  // list.
  const std::vector<TTableColumn> columns = ColumnsOf(table, settings);
  declaration.producer({file, patches, results, settings, columns, notes}, sink);
}

}  // namespace ternwick
