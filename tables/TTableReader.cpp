#include "tables/TTableReader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <limits>
#include <new>
#include <sstream>
#include <stdexcept>

#include "model/TMutex.h"
#include "model/TTextTools.h"
#include "model/TWorkers.h"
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

// Reads each of `files` into its entry of `results` on worker threads, handing the
// files out in order, while the calling thread asks `poll` about every 50 ms whether to
// stop. A file read alone may use `requested` threads itself.
class FileQueue {
 public:
  FileQueue(const std::vector<std::string>& files, TRangeTable table,
            const TRangeSettings& settings, size_t requested, bool stopAtFailure,
            std::vector<FileResult>& results)
      : files_(files),
        table_(table),
        settings_(settings),
        requested_(requested),
        stopAtFailure_(stopAtFailure),
        results_(results) {}

  // Reads every file on `threads` workers. Returns true when `poll` stopped the reading.
  // Throws TError when the system refuses the threads.
  bool Run(size_t threads, const std::function<bool()>& poll) {
    TWorkers workers;
    workers.Start(
        threads, [this](size_t) { Work(); }, TWorkers::TRefusal::kThrow,
        [this] { cancel_.store(true); });
    bool interrupted = false;
    TLock lock(mutex_);
    // Every worker ends by itself once the files run out or the reading is stopped.
    while (finished_ < files_.size() &&
           !(cancel_.load() && finished_ == std::min(next_, files_.size()))) {
      lock.WaitFor(changed_, std::chrono::milliseconds(50));
      if (!poll || cancel_.load()) continue;
      lock.Unlock();
      bool stop = false;
      try {
        stop = poll();
      } catch (...) {
        stop = true;
      }
      lock.Lock();
      if (stop) {
        interrupted = true;
        cancel_.store(true);
      }
    }
    lock.Unlock();
    workers.Join();
    return interrupted;
  }

 private:
  void Work() {
    for (;;) {
      size_t i;
      {
        TLock lock(mutex_);
        if (cancel_.load() || next_ >= files_.size()) return;
        i = next_++;
      }
      FileResult result;
      ReadOne(files_[i], table_, settings_, files_.size() == 1 ? requested_ : 1, cancel_, result);
      {
        TLock lock(mutex_);
        const bool failed = result.failed && !result.cancelled;
        results_[i] = std::move(result);
        results_[i].done = true;
        ++finished_;
        if (failed && stopAtFailure_) cancel_.store(true);
      }
      changed_.notify_all();
    }
  }

  const std::vector<std::string>& files_;
  const TRangeTable table_;
  const TRangeSettings& settings_;
  const size_t requested_;
  const bool stopAtFailure_;
  std::vector<FileResult>& results_;  // entry i written once, under the lock
  std::atomic<bool> cancel_{false};
  TMutex mutex_;
  std::condition_variable changed_;
  size_t next_ TERNWICK_GUARDED_BY(mutex_) = 0;      // the next file to hand out
  size_t finished_ TERNWICK_GUARDED_BY(mutex_) = 0;  // files read (or failed)
};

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
  const size_t requested = threads > 0 ? threads : TWorkers::Default();
  std::vector<FileResult> results(files.size());
  Result outcome;
  FileQueue queue(files, table, settings, requested, stopAtFailure, results);
  outcome.interrupted = queue.Run(std::min(requested, files.size()), poll);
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
