#include "tables/TTableReader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "model/TTextTools.h"
#include "model/TThreadTools.h"
#include "tables/TLongTable.h"

namespace ternwick {

namespace {

struct FileResult {
  TTable table;
  std::string notes;
  bool failed = false;  // the file failed: `error` says why
  std::string error;
  TError::Kind kind = TError::Kind::kOther;
  long line = 0;
  bool done = false;
  bool cancelled = false;  // failed because the reading was stopped
};

void ReadOne(const std::string& file, TRangeTable table, const TRangeSettings& settings,
             size_t threads, const std::atomic<bool>& cancel, FileResult& result) {
  std::ostringstream notes;
  try {
    if (table == TRangeTable::kLong || table == TRangeTable::kLongInputs) {
      result.table = TLongTable::Read(file, settings, notes, &cancel, threads,
                                      table == TRangeTable::kLongInputs);
    } else {
      TTable::Builder builder(TRangeTables::ColumnsOf(table, settings));
      TRangeTables::Produce(file, table, settings, builder, notes, &cancel);
      result.table = builder.Take();
    }
  } catch (const TError& failure) {
    result.failed = true;
    result.error = failure.what();
    result.kind = failure.GetKind();
    result.line = failure.GetLine();
  } catch (const std::bad_alloc&) {
    result.failed = true;
    result.error = "Out of memory while reading " + file;
  } catch (const std::exception& failure) {
    result.failed = true;
    result.error = failure.what();
  } catch (...) {
    result.failed = true;
  }
  if (result.failed) {
    // A failure is a failure even when it says nothing.
    if (result.error.empty()) result.error = "Reading " + file + " failed without a message";
    result.table = TTable();
    result.cancelled = cancel.load();
  }
  result.notes = notes.str();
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

namespace {

// Reads each of `files` into its entry of `results` on `threads` worker threads, while
// this thread asks `poll` about every 50 ms whether to stop. A file read alone may use
// `requested` threads itself. Returns true when `poll` stopped the reading. Throws
// TError when the system refuses the threads.
bool ReadAll(const std::vector<std::string>& files, TRangeTable table,
             const TRangeSettings& settings, size_t requested, size_t threads, bool stopAtFailure,
             const std::function<bool()>& poll, std::vector<FileResult>& results) {
  std::atomic<bool> cancel{false};
  std::mutex mutex;
  std::condition_variable changed;
  size_t next = 0;
  size_t finished = 0;
  auto work = [&] {
    for (;;) {
      size_t i;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (cancel.load() || next >= files.size()) return;
        i = next++;
      }
      FileResult result;
      ReadOne(files[i], table, settings, files.size() == 1 ? requested : 1, cancel, result);
      {
        std::lock_guard<std::mutex> lock(mutex);
        const bool failed = result.failed && !result.cancelled;
        results[i] = std::move(result);
        results[i].done = true;
        ++finished;
        if (failed && stopAtFailure) cancel.store(true);
      }
      changed.notify_all();
    }
  };
  bool interrupted = false;
  std::vector<std::thread> workers;
  try {
    for (size_t t = 0; t < threads; ++t) workers.emplace_back(work);
  } catch (...) {
    cancel.store(true);
    for (std::thread& worker : workers) worker.join();
    try {
      throw;
    } catch (const std::system_error& failure) {
      TThreadTools::ThrowCannotStart(threads, failure);
    }
  }
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    // Every worker ends by itself once the files run out or the reading is stopped.
    if (finished == files.size() || (cancel.load() && finished == std::min(next, files.size()))) {
      break;
    }
    changed.wait_for(lock, std::chrono::milliseconds(50));
    if (!poll || cancel.load()) continue;
    lock.unlock();
    bool stop = false;
    try {
      stop = poll();
    } catch (...) {
      stop = true;
    }
    lock.lock();
    if (stop) {
      interrupted = true;
      cancel.store(true);
    }
  }
  lock.unlock();
  for (std::thread& worker : workers) worker.join();
  return interrupted;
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
  if (!labels.empty() && labels.size() != files.size()) {
    throw std::invalid_argument("TTableReader::Read: " + std::to_string(labels.size()) +
                                " labels for " + std::to_string(files.size()) + " files");
  }
  const std::vector<std::string>& names = labels.empty() ? files : labels;
  TRangeSettings settings = given;
  settings.regularFilesOnly = true;
  const size_t requested =
      threads > 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
  std::vector<FileResult> results(files.size());
  Result outcome;
  outcome.interrupted = ReadAll(files, table, settings, requested,
                                std::min(requested, files.size()), stopAtFailure, poll, results);
  if (outcome.interrupted) return outcome;

  std::vector<TTable> parts;
  std::vector<std::string> partNames;
  for (size_t i = 0; i < files.size(); ++i) {
    FileResult& result = results[i];
    if (!result.done) continue;
    if (!result.notes.empty()) outcome.notes.push_back(std::move(result.notes));
    if (result.failed) {
      if (!result.cancelled) {
        outcome.failures.push_back({names[i], std::move(result.error), result.kind, result.line});
      }
      continue;
    }
    TTable::Column* own = result.table.columns.empty() ? nullptr : &result.table.columns[0];
    if (!labels.empty() && own != nullptr && own->name == "file" && own->kind == TCell::kText) {
      for (std::string& level : own->levels) level = TTextTools::ToUtf8(labels[i]);
    }
    parts.push_back(std::move(result.table));
    partNames.push_back(names[i]);
  }
  if (stopAtFailure && outcome.failures.size() > 1) outcome.failures.resize(1);
  if (parts.empty()) {
    // No file gave a table: the columns without rows.
    TTable::Builder empty(TRangeTables::ColumnsOf(table, settings));
    parts.push_back(empty.Take());
    partNames.push_back("");
  }
  outcome.table = files.size() > 1 ? TTable::Join(parts, partNames) : std::move(parts.front());
  return outcome;
}

TTableReader::Result TTableReader::ReadAcrossFiles(const std::vector<std::string>& files,
                                                   TRangeTable table,
                                                   const TRangeSettings& settings, size_t threads,
                                                   bool stopAtFailure,
                                                   const std::function<bool()>& poll,
                                                   const std::vector<std::string>& labels) {
  if (!TTableCatalog::Of(table).summarised) {
    throw TArgumentError(
        "The " + TTableCatalog::Of(table).name +
        " table is not summarised across files; the tables that are: " + SummarisedTables());
  }
  Result result = Read(files, table, settings, threads, stopAtFailure, poll, labels);
  if (result.interrupted) return result;
  TTableDeclaration source = TTableCatalog::Of(table);
  source.columns = TRangeTables::ColumnsOf(table, settings);
  // The rows of many files are led by a "file" column that is not the table's own.
  const TTable& read = result.table;
  const size_t first =
      !read.columns.empty() && read.columns[0].name == "file" && source.columns[0].name != "file"
          ? 1
          : 0;
  TAcrossFiles across;
  std::vector<TCell> cells;
  for (size_t r = 0; r < read.rows; ++r) {
    cells.clear();
    for (size_t c = first; c < read.columns.size(); ++c) {
      const TTable::Column& column = read.columns[c];
      if (column.kind == TCell::kNumber) {
        cells.push_back(TCell::Number(column.values[r]));
      } else if (column.kind == TCell::kText) {
        const int32_t code = column.codes[r];
        cells.push_back(code < 0 ? TCell::Missing()
                                 : TCell::Text(column.levels[static_cast<size_t>(code)]));
      } else if (column.wholes[r] == TTable::kMissingWhole) {
        cells.push_back(TCell::Missing());
      } else {
        cells.push_back(column.kind == TCell::kLogical ? TCell::Logical(column.wholes[r] != 0)
                                                       : TCell::Whole(column.wholes[r]));
      }
    }
    TRangeTables::KeepAcrossFiles(source, cells, across);
  }
  TTable::Builder summary(TRangeTables::AcrossFilesColumns(source));
  TRangeTables::AcrossFilesRows(source, across, summary);
  result.table = summary.Take();
  return result;
}

}  // namespace ternwick
