/*
 * Reads one kind of table from many model files in parallel, and can then summarise the rows by
 * key. Each worker fills a FileResult of its own; a second callback moves notes, failures and
 * tables from it into the outcome, so a file that cannot be read does not cost the others their
 * rows. Across files, the joined table is read first, then its rows are turned back into cells and
 * gathered under the table's declaration.
 */
#include "tables/TTableReader.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <sstream>
#include <stdexcept>

#include "model/TTextTools.h"
#include "model/TWorkers.h"
#include "tables/TFileRun.h"
#include "tables/TLongTable.h"

namespace ternwick {

namespace {

// One file's table, its notes, and its failure as data.
struct FileResult {
  TTable table;
  std::string notes;
  TFileFailure failure;
};

// Runs inside a worker. The guard turns an error into a TFileFailure, and what was noted before
// the error is still returned.
FileResult ReadOne(const std::string& file, TRangeTable table, const TRangeSettings& settings,
                   size_t threads, const std::atomic<bool>& cancel) {
  FileResult result;
  std::ostringstream notes;
  result.failure = TFileRun::Guard(file, &cancel, [&] {
    // The long tables can use `threads` within one file; the others are produced row by row into a
    // builder, without a thread count.
    if (table == TRangeTable::kLong || table == TRangeTable::kLongInputs) {
      result.table = TLongTable::Read(file, settings, notes, &cancel, threads,
                                      table == TRangeTable::kLongInputs);
    } else {
      TTable::Builder builder(TRangeTables::ColumnsOf(table, settings));
      TRangeTables::Produce(file, table, settings, builder, notes, &cancel);
      result.table = builder.Take();
    }
  });
  if (result.failure.failed) result.table = TTable();
  result.notes = notes.str();
  return result;
}

// The names of the tables summarised across files, for a message.
std::string SummarisedTables() {
  std::string names;
  for (const TTableDeclaration& declaration : TTableCatalog::All()) {
    if (declaration.summarised) names += (names.empty() ? "" : ", ") + declaration.name;
  }
  return names;
}

}  // namespace

TTableReader::Result TTableReader::Read(const std::vector<std::string>& files, TRangeTable table,
                                        const TRangeSettings& given, size_t threads,
                                        bool stopAtFailure, const std::function<bool()>& poll,
                                        const std::vector<std::string>& labels) {
  if (files.empty()) throw TArgumentError("No model file given");
  if (table == TRangeTable::kAcrossFiles) {
    throw TArgumentError("The across-files table is made by TernwickRange --across-files");
  }
  // Labels are matched to files by position, so a differing count would name the wrong file or
  // index past the end.
  if (!labels.empty() && labels.size() != files.size()) {
    throw std::invalid_argument("TTableReader::Read: " + std::to_string(labels.size()) +
                                " labels for " + std::to_string(files.size()) + " files");
  }
  const std::vector<std::string>& names = labels.empty() ? files : labels;
  TRangeSettings settings = given;
  // Set on a copy, as the caller's settings are const.
  settings.regularFilesOnly = true;
  const size_t requested = threads > 0 ? threads : TWorkers::Default();
  Result outcome;
  std::vector<TTable> parts;
  std::vector<std::string> partNames;
  // The files in order; a file read alone may use every thread itself.
  outcome.interrupted = TFileRun::Run<FileResult>(
      files.size(), std::min(requested, files.size()),
      [&](size_t i, const std::atomic<bool>& cancel) {
        // With 8 threads and 3 files, three workers read with one thread each; with 8 threads and
        // 1 file, one worker may use all 8.
        return ReadOne(files[i], table, settings, files.size() == 1 ? requested : 1, cancel);
      },
      [&](size_t i, FileResult& result) {
        if (!result.notes.empty()) outcome.notes.push_back(std::move(result.notes));
        const TFileFailure& failure = result.failure;
        if (failure.failed) {
          // A cancelled file is not recorded as a failure: it was stopped, not found bad.
          if (failure.cancelled) return true;
          outcome.failures.push_back({names[i], failure.error, failure.kind, failure.line});
          return !stopAtFailure;
        }
        TTable::Column* own = result.table.columns.empty() ? nullptr : &result.table.columns[0];
        // A table with its own "file" column holds the path there. Row codes index the levels, so
        // rewriting the levels relabels the rows without visiting them.
        if (!labels.empty() && own != nullptr && own->name == "file" && own->kind == TCell::kText) {
          for (std::string& level : own->levels) level = TTextTools::ToUtf8(labels[i]);
        }
        // Tables and names are pushed together, so index k means the same file in both. A failed
        // file is in neither.
        parts.push_back(std::move(result.table));
        partNames.push_back(names[i]);
        return true;
      },
      poll);
  // An interrupted run returns a new Result, dropping the notes and failures gathered so far.
  if (outcome.interrupted) return Result{TTable(), {}, {}, true};
  if (parts.empty()) {
    // No file gave a table: the columns without rows.
    TTable::Builder empty(TRangeTables::ColumnsOf(table, settings));
    parts.push_back(empty.Take());
    partNames.push_back("");
  }
  // The test is on the files asked for, not those read: with 3 files of which 2 fail, the one
  // table left still goes through Join and gets its "file" column.
  outcome.table = files.size() > 1 ? TTable::Join(parts, partNames) : std::move(parts.front());
  return outcome;
}

TTableReader::Result TTableReader::ReadAcrossFiles(const std::vector<std::string>& files,
                                                   TRangeTable table,
                                                   const TRangeSettings& settings, size_t threads,
                                                   bool stopAtFailure,
                                                   const std::function<bool()>& poll,
                                                   const std::vector<std::string>& labels) {
  // Checked before Read, so a wrong table is refused without opening a file.
  if (!TTableCatalog::Of(table).summarised) {
    throw TArgumentError(
        "The " + TTableCatalog::Of(table).name +
        " table is not summarised across files; the tables that are: " + SummarisedTables());
  }
  Result result = Read(files, table, settings, threads, stopAtFailure, poll, labels);
  if (result.interrupted) return result;
  TTableDeclaration source = TTableCatalog::Of(table);
  // The declared columns are replaced by those these settings give, so that they line up with the
  // cells built below.
  source.columns = TRangeTables::ColumnsOf(table, settings);
  // The rows of many files are led by a "file" column that is not the table's own.
  const TTable& read = result.table;
  // The cells must start at the source's first column. A "file" column added by Join is skipped,
  // but one the table declares itself is kept.
  const size_t first =
      !read.columns.empty() && read.columns[0].name == "file" && source.columns[0].name != "file"
          ? 1
          : 0;
  TAcrossFiles across;
  std::vector<TCell> cells;
  for (size_t r = 0; r < read.rows; ++r) {
    // The text cells view strings in the levels of result.table, so that table must stay in place
    // while its rows are kept.
    cells.clear();
    for (size_t c = first; c < read.columns.size(); ++c) {
      const TTable::Column& column = read.columns[c];
      if (column.kind == TCell::kNumber) {
        cells.push_back(TCell::Number(column.values[r]));
      } else if (column.kind == TCell::kText) {
        const int32_t code = column.codes[r];
        // A negative code marks a missing text and must not be used as an index.
        cells.push_back(code < 0 ? TCell::Missing()
                                 : TCell::Text(column.levels[static_cast<size_t>(code)]));
      } else if (column.wholes[r] == TTable::kMissingWhole) {
        cells.push_back(TCell::Missing());
      } else {
        // Logical columns share the whole-number storage and its missing marker; other than that
        // marker, nonzero is true.
        cells.push_back(column.kind == TCell::kLogical ? TCell::Logical(column.wholes[r] != 0)
                                                       : TCell::Whole(column.wholes[r]));
      }
    }
    TRangeTables::KeepAcrossFiles(source, cells, across);
  }
  TTable::Builder summary(TRangeTables::AcrossFilesColumns(source));
  TRangeTables::AcrossFilesRows(source, across, summary);
  // Only the table is replaced: the notes and failures are still those of Read.
  result.table = summary.Take();
  return result;
}

}  // namespace ternwick
