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

namespace ternwick {

namespace {

struct FileResult {
  TTable table;
  std::string notes;
  std::string error;
  TError::Kind kind = TError::Kind::kOther;
  long line = 0;
  bool done = false;
  bool cancelled = false;  // failed because the reading was stopped
};

// Calls `work(from, to)` for `parts` ranges that share out 0 to `count`, on as many
// threads, this one taking the last; a range no thread can be started for is done
// here. Every range is done before the first failure is thrown on.
template <typename Work>
void InParts(size_t parts, size_t count, const Work& work) {
  std::vector<std::exception_ptr> failures(parts);
  auto guarded = [&](size_t part) {
    try {
      work(count * part / parts, count * (part + 1) / parts);
    } catch (...) {
      failures[part] = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  for (size_t part = 0; part + 1 < parts; ++part) {
    try {
      helpers.emplace_back(guarded, part);
    } catch (const std::system_error&) {
      guarded(part);
    }
  }
  guarded(parts - 1);
  for (std::thread& helper : helpers) helper.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

// Sizes `column` for `rows` rows, its cells unset.
void SizeCells(TTable::Column& column, size_t rows) {
  if (column.kind == TCell::kText) {
    column.codes.resize(rows);
  } else if (column.kind == TCell::kWhole) {
    column.wholes.resize(rows);
  } else {
    column.values.resize(rows);
  }
}

// Parts of a table of `rows` rows to fill on up to `threads` threads: small tables stay
// on one.
size_t PartsFor(size_t rows, size_t threads) {
  return std::max<size_t>(1, std::min(threads, rows / 100000));
}

// The long table's columns, without rows.
TTable EmptyLongTable() {
  TTable table;
  for (const TRangeTables::Column& made : TRangeTables::Columns(TRangeTable::kLong)) {
    TTable::Column column;
    column.name = made.name;
    column.kind = made.kind;
    table.columns.push_back(std::move(column));
  }
  return table;
}

// The texts of the long table's patch column: the names in the order of `list`.
void NamePatches(TTable& table, const std::vector<const TPatch*>& list) {
  std::vector<std::string>& levels = table.columns[0].levels;
  levels.reserve(list.size());
  for (const TPatch* patch : list) levels.push_back(TTextTools::ToUtf8(patch->GetName()));
}

// The patch's cells of `count` rows from `row` in the long table's first four columns:
// its code `p` (its place in the patch list), index, x and y.
void FillPatchCells(TTable& table, size_t p, const TPatch* patch, size_t row, size_t count) {
  std::fill_n(table.columns[0].codes.data() + row, count, static_cast<int32_t>(p));
  std::fill_n(
      table.columns[1].wholes.data() + row, count,
      patch->GetIndex() > 0 ? static_cast<int64_t>(patch->GetIndex()) : TTable::kMissingWhole);
  std::fill_n(table.columns[2].values.data() + row, count, patch->GetX());
  std::fill_n(table.columns[3].values.data() + row, count, patch->GetY());
}

// The long table straight into its columns: each patch's rows have their place from
// the start, so `threads` threads share out the patches. The patch column's texts are
// the names in the order of the rows. The same cells as TRangeTables::PatchRows.
TTable LongTable(const TPatches* patches, TPatchOrder order, size_t threads) {
  const std::vector<const TPatch*> list = TRangeTables::InOrder(patches, order);
  const std::vector<long> years = TCentroidTools::MakeYearList(patches);
  std::vector<size_t> offsets(list.size() + 1, 0);
  for (size_t p = 0; p < list.size(); ++p) {
    offsets[p + 1] = offsets[p] + static_cast<size_t>(list[p]->GetNumYears());
  }
  TTable table = EmptyLongTable();
  table.rows = offsets.back();
  // The fill below sets every cell; the memory is taken as the threads write it.
  for (TTable::Column& column : table.columns) SizeCells(column, table.rows);
  const size_t parts = PartsFor(table.rows, threads);
  NamePatches(table, list);
  int64_t* const year = table.columns[4].wholes.data();
  double* const population = table.columns[5].values.data();
  double* const sd = table.columns[6].values.data();
  double* const min = table.columns[7].values.data();
  double* const max = table.columns[8].values.data();
  auto fill = [&](size_t from, size_t to) {
    for (size_t p = from; p < to; ++p) {
      const TPatch* patch = list[p];
      const size_t row = offsets[p];
      const size_t count = offsets[p + 1] - row;
      if (count == 0) continue;
      FillPatchCells(table, p, patch, row, count);
      // A patch whose years run unbroken holds them side by side: copied whole.
      const long firstYear = patch->GetMinYear();
      const double* first = patch->FindYear(firstYear);
      if (patch->FindYear(firstYear + static_cast<long>(count) - 1) == first + (count - 1)) {
        for (size_t k = 0; k < count; ++k) {
          year[row + k] = firstYear + static_cast<long>(k);
        }
        std::copy(first, first + count, population + row);
        patch->CopyStatistics(firstYear, count, sd + row, min + row, max + row);
        continue;
      }
      size_t at = row;
      for (const long y0 : years) {
        const double* value = patch->FindYear(y0);
        if (value == nullptr) continue;
        if (at >= row + count) break;
        const TYearStatistics statistics = patch->GetStatistics(y0);
        year[at] = y0;
        population[at] = *value;
        sd[at] = statistics.sd;
        min[at] = statistics.min;
        max[at] = statistics.max;
        ++at;
      }
    }
  };
  // Parts of about equal rows.
  std::vector<size_t> ends(parts + 1, 0);
  for (size_t part = 1, to = 0; part <= parts; ++part) {
    const size_t target = table.rows / parts * part;
    while (to < list.size() && (part == parts || offsets[to] < target)) ++to;
    ends[part] = to;
  }
  InParts(parts, parts, [&](size_t from, size_t to) {
    for (size_t part = from; part < to; ++part) fill(ends[part], ends[part + 1]);
  });
  return table;
}

// The long table with its numbers taken straight from the reader: each patch block's
// populations and statistics are written at the rows of its patch in `order`, on
// the reader's threads, and the columns of the patch list and the years are filled
// afterwards. The same cells as LongTable gives for the patches read the usual way.
class LongColumns : public TMPParser::TBlockColumns {
 public:
  LongColumns(long startYear, TPatchOrder order, size_t threads)
      : startYear_(startYear), order_(order), threads_(threads), table_(EmptyLongTable()) {}

  void Start(const std::vector<const TPatch*>& byIndex, long years) override {
    years_ = static_cast<size_t>(std::max(0L, years));
    if (years_ > 0 && byIndex.size() > std::numeric_limits<size_t>::max() / 8 / years_) {
      throw std::bad_alloc();
    }
    // Names are distinct by now, so their order is the patch list's.
    std::vector<size_t> order(byIndex.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (order_ == TPatchOrder::kName) {
      std::sort(order.begin(), order.end(), [&byIndex](size_t a, size_t b) {
        return byIndex[a]->GetName() < byIndex[b]->GetName();
      });
    }
    firstRow_.resize(byIndex.size());
    for (size_t rank = 0; rank < order.size(); ++rank) firstRow_[order[rank]] = rank * years_;
    given_.assign(byIndex.size(), 0);
    // The reader sets every row of each block it gives (the rows of a patch given
    // none are closed up in Finish).
    for (size_t c = 0; c < kNumbers; ++c) {
      table_.columns[kPopulation + c].values.resize(byIndex.size() * years_);
    }
  }

  Rows RowsOf(size_t slot) override {
    given_[slot] = 1;
    const size_t row = firstRow_[slot];
    return {At(0, row), At(1, row), At(2, row), At(3, row)};
  }

  // The table, once the reader has returned `patches`.
  TTable Finish(const TPatches* patches) {
    const std::vector<const TPatch*> list = TRangeTables::InOrder(patches, order_);
    NamePatches(table_, list);
    // The rows of each patch in the list: none for a patch the file gave no block, whose
    // rows are closed up.
    std::vector<size_t> rowOf(list.size() + 1, 0);
    for (size_t p = 0; p < list.size(); ++p) {
      rowOf[p + 1] = rowOf[p] + (Given(list[p]) ? years_ : 0);
    }
    const size_t rows = rowOf.back();
    if (rows < list.size() * years_) CloseUp(list, rowOf);
    table_.rows = rows;
    for (size_t c = 0; c < kPopulation; ++c) SizeCells(table_.columns[c], rows);
    int64_t* const year = table_.columns[4].wholes.data();
    InParts(PartsFor(rows, threads_), list.size(), [&](size_t from, size_t to) {
      for (size_t p = from; p < to; ++p) {
        const size_t row = rowOf[p];
        const size_t count = rowOf[p + 1] - row;
        FillPatchCells(table_, p, list[p], row, count);
        for (size_t k = 0; k < count; ++k) year[row + k] = startYear_ + static_cast<long>(k);
      }
    });
    return std::move(table_);
  }

 private:
  static constexpr size_t kPopulation = 5;  // population, sd, min and max follow
  static constexpr size_t kNumbers = 4;

  double* At(size_t number, size_t row) {
    return table_.columns[kPopulation + number].values.data() + row;
  }
  bool Given(const TPatch* patch) const {
    const long index = patch->GetIndex();
    return index > 0 && static_cast<size_t>(index) <= given_.size() &&
           given_[static_cast<size_t>(index - 1)] != 0;
  }
  // Moves each given patch's rows to rowOf, in list order; the rows only move down.
  void CloseUp(const std::vector<const TPatch*>& list, const std::vector<size_t>& rowOf) {
    for (size_t p = 0; p < list.size(); ++p) {
      if (!Given(list[p])) continue;
      const size_t from = firstRow_[static_cast<size_t>(list[p]->GetIndex() - 1)];
      for (size_t c = 0; c < kNumbers; ++c) {
        double* const column = table_.columns[kPopulation + c].values.data();
        std::copy(column + from, column + from + years_, column + rowOf[p]);
      }
    }
    for (size_t c = 0; c < kNumbers; ++c)
      table_.columns[kPopulation + c].values.resize(rowOf.back());
  }

  const long startYear_;
  const TPatchOrder order_;
  const size_t threads_;
  size_t years_ = 0;
  std::vector<size_t> firstRow_;  // by slot (index - 1)
  std::vector<char> given_;       // by slot: the file gave the patch a block
  TTable table_;
};

void ReadOne(const std::string& file, TRangeTable table, const TRangeSettings& settings,
             size_t threads, const std::atomic<bool>& cancel, FileResult& result) {
  std::ostringstream notes;
  try {
    if (table == TRangeTable::kLong && !settings.clean) {
      TModelResults statistics;
      LongColumns columns(settings.startYear, settings.order, threads);
      const std::unique_ptr<TPatches> patches =
          TRangeTables::Load(file, table, settings, notes, &statistics, &cancel, threads, &columns);
      result.table = columns.Finish(patches.get());
    } else if (table == TRangeTable::kLong) {
      TModelResults statistics;
      const std::unique_ptr<TPatches> patches =
          TRangeTables::Load(file, table, settings, notes, &statistics, &cancel, threads);
      result.table = LongTable(patches.get(), settings.order, threads);
    } else {
      TTable::Builder builder(TRangeTables::Columns(table));
      TRangeTables::Produce(file, table, settings, builder, notes, &cancel);
      result.table = builder.Take();
    }
  } catch (const TError& failure) {
    result.error = failure.what();
    result.kind = failure.GetKind();
    result.line = failure.GetLine();
  } catch (const std::bad_alloc&) {
    result.error = "Out of memory while reading " + file;
  } catch (const std::exception& failure) {
    result.error = failure.what();
  }
  if (!result.error.empty()) {
    result.table = TTable();
    result.cancelled = cancel.load();
  }
  result.notes = notes.str();
}

}  // namespace

TTableReader::Result TTableReader::Read(const std::vector<std::string>& files, TRangeTable table,
                                        const TRangeSettings& given, size_t threads,
                                        bool stopAtFailure, const std::function<bool()>& poll,
                                        const std::vector<std::string>& labels) {
  if (files.empty()) throw TArgumentError("No model file given");
  if (!labels.empty() && labels.size() != files.size()) {
    throw std::invalid_argument("TTableReader::Read: " + std::to_string(labels.size()) +
                                " labels for " + std::to_string(files.size()) + " files");
  }
  const std::vector<std::string>& names = labels.empty() ? files : labels;
  TRangeSettings settings = given;
  settings.regularFilesOnly = true;
  const size_t requested =
      threads > 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
  threads = std::min(requested, files.size());

  std::vector<FileResult> results(files.size());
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
      // A file read alone may use the threads the other files would have had.
      ReadOne(files[i], table, settings, files.size() == 1 ? requested : 1, cancel, result);
      {
        std::lock_guard<std::mutex> lock(mutex);
        const bool failed = !result.error.empty() && !result.cancelled;
        results[i] = std::move(result);
        results[i].done = true;
        ++finished;
        if (failed && stopAtFailure) cancel.store(true);
      }
      changed.notify_all();
    }
  };

  Result outcome;
  {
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
      const bool allDone =
          finished == files.size() || (cancel.load() && finished == std::min(next, files.size()));
      if (allDone) break;
      changed.wait_for(lock, std::chrono::milliseconds(50));
      if (poll && !cancel.load()) {
        lock.unlock();
        bool stop = false;
        try {
          stop = poll();
        } catch (...) {
          stop = true;
        }
        lock.lock();
        if (stop) {
          outcome.interrupted = true;
          cancel.store(true);
        }
      }
    }
    lock.unlock();
    for (std::thread& worker : workers) worker.join();
  }
  if (outcome.interrupted) return outcome;

  std::vector<TTable> parts;
  std::vector<std::string> partNames;
  for (size_t i = 0; i < files.size(); ++i) {
    FileResult& result = results[i];
    if (!result.done) continue;
    if (!result.notes.empty()) outcome.notes.push_back(std::move(result.notes));
    if (!result.error.empty()) {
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
    TTable::Builder empty(TRangeTables::Columns(table));
    parts.push_back(empty.Take());
    partNames.push_back("");
  }
  outcome.table = files.size() > 1 ? TTable::Join(parts, partNames) : std::move(parts.front());
  return outcome;
}

}  // namespace ternwick
