#include "tables/TLongTable.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/TCentroidTools.h"
#include "model/TPatchFields.h"
#include "model/TPatchLine.h"
#include "model/TTextTools.h"
#include "model/TWorkers.h"
#include "tables/TPatchTables.h"
#include "tables/TYearLabels.h"

namespace ternwick {

namespace {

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
  TWorkers helpers;
  helpers.Start(parts - 1, guarded, TWorkers::TRefusal::kRunHere);
  guarded(parts - 1);
  helpers.Join();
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

// The columns of `kind` (the long table, with or without inputs), without rows.
TTable EmptyLongTable(TRangeTable kind) {
  TTable table;
  for (const TTableColumn& made : TTableCatalog::Of(kind).columns) {
    TTable::Column column;
    column.name = made.name;
    column.kind = made.kind;
    table.columns.push_back(std::move(column));
  }
  return table;
}

// The place of the column called `name` in `table`. Throws std::logic_error when there
// is none: the long table's columns are found by name, never by position.
size_t ColumnOf(const TTable& table, const char* name) {
  for (size_t c = 0; c < table.columns.size(); ++c) {
    if (table.columns[c].name == name) return c;
  }
  throw std::logic_error(std::string("The long table has no column ") + name);
}

// The texts of the long table's patch column: the names in the order of `list`.
void NamePatches(TTable& table, const std::vector<const TPatch*>& list) {
  std::vector<std::string>& levels = table.columns[ColumnOf(table, "patch")].levels;
  levels.reserve(list.size());
  for (const TPatch* patch : list) levels.push_back(TTextTools::ToUtf8(patch->GetName()));
}

// The long table's columns, by name.
struct LongPlaces {
  explicit LongPlaces(const TTable& table)
      : patch(ColumnOf(table, "patch")),
        index(ColumnOf(table, "index")),
        x(ColumnOf(table, "x")),
        y(ColumnOf(table, "y")),
        year(ColumnOf(table, "year")),
        step(ColumnOf(table, "time_step")),
        numbers{ColumnOf(table, "population"), ColumnOf(table, "sd"), ColumnOf(table, "min"),
                ColumnOf(table, "max")},
        inputs(std::any_of(table.columns.begin(), table.columns.end(),
                           [](const TTable::Column& c) { return c.name == "carrying_capacity"; })),
        capacity(inputs ? ColumnOf(table, "carrying_capacity") : 0),
        initial(inputs ? ColumnOf(table, "initial_abundance") : 0) {}
  size_t patch, index, x, y, year, step;
  size_t numbers[4];  // population, sd, min, max
  bool inputs;        // the long table with inputs: K and the initial abundance too
  size_t capacity, initial;
  bool IsNumber(size_t c) const {
    return std::find(std::begin(numbers), std::end(numbers), c) != std::end(numbers);
  }
};

// The patch's cells of `count` rows from `row`: its code `p` (its place in the patch
// list), index, x and y.
void FillPatchCells(TTable& table, const LongPlaces& at, size_t p, const TPatch* patch, size_t row,
                    size_t count) {
  std::fill_n(table.columns[at.patch].codes.data() + row, count, static_cast<int32_t>(p));
  std::fill_n(
      table.columns[at.index].wholes.data() + row, count,
      patch->GetIndex() > 0 ? static_cast<int64_t>(patch->GetIndex()) : TTable::kMissingWhole);
  std::fill_n(table.columns[at.x].values.data() + row, count, patch->GetX());
  std::fill_n(table.columns[at.y].values.data() + row, count, patch->GetY());
}

// Takes the patch blocks from the reader: each block's populations and statistics are
// written at the rows of its patch in `order`, on the reader's threads.
class LongColumns : public TBlockColumns {
 public:
  LongColumns(long startYear, TPatchOrder order, size_t threads, TRangeTable kind)
      : startYear_(startYear),
        order_(order),
        threads_(threads),
        table_(EmptyLongTable(kind)),
        at_(table_) {}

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
    for (const size_t c : at_.numbers) table_.columns[c].values.resize(byIndex.size() * years_);
  }

  Rows RowsOf(size_t slot) override {
    given_[slot] = 1;
    const size_t row = firstRow_[slot];
    return {At(0, row), At(1, row), At(2, row), At(3, row)};
  }

  // The table, once the reader has returned `patches`. Patches the file gave no block,
  // and with `clean` those without `cleanRun` adjacent nonzero years, are left out.
  // With the inputs' columns, each row gains its patch's carrying capacity and initial
  // abundance from `results`.
  TTable Finish(const TPatches* patches, bool clean, long cleanRun, const TModelResults& results,
                const TYearLabels& labels) {
    std::vector<const TPatch*> list = TPatchTables::InOrder(patches, order_);
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const TPatch* patch) { return !Kept(patch, clean, cleanRun); }),
               list.end());
    NamePatches(table_, list);
    // The rows of each patch in the list; the rows of the others are closed up.
    std::vector<size_t> rowOf(list.size() + 1, 0);
    for (size_t p = 0; p < list.size(); ++p) rowOf[p + 1] = rowOf[p] + years_;
    const size_t rows = rowOf.back();
    if (rows < firstRow_.size() * years_) CloseUp(list, rowOf);
    table_.rows = rows;
    for (size_t c = 0; c < table_.columns.size(); ++c) {
      if (!at_.IsNumber(c)) SizeCells(table_.columns[c], rows);
    }
    int64_t* const year = table_.columns[at_.year].wholes.data();
    int64_t* const step = table_.columns[at_.step].wholes.data();
    InParts(PartsFor(rows, threads_), list.size(), [&](size_t from, size_t to) {
      for (size_t p = from; p < to; ++p) {
        const size_t row = rowOf[p];
        const size_t count = rowOf[p + 1] - row;
        FillPatchCells(table_, at_, p, list[p], row, count);
        for (size_t k = 0; k < count; ++k) {
          year[row + k] = labels.Year(startYear_ + static_cast<long>(k));
          step[row + k] = static_cast<int64_t>(k) + 1;
        }
        if (!at_.inputs) continue;
        const size_t line = static_cast<size_t>(list[p]->GetIndex() - 1);
        const std::string_view text =
            line < results.patchLines.size() ? results.patchLines[line] : std::string_view();
        std::fill_n(table_.columns[at_.capacity].values.data() + row, count,
                    TPatchLine::Number(
                        TPatchLine::Field(text, TPatchFields::Position("carrying_capacity"))));
        std::fill_n(table_.columns[at_.initial].values.data() + row, count,
                    TPatchLine::Number(
                        TPatchLine::Field(text, TPatchFields::Position("initial_abundance"))));
      }
    });
    return std::move(table_);
  }

 private:
  // Number `number` (population, sd, min, max) at `row`.
  double* At(size_t number, size_t row) {
    return table_.columns[at_.numbers[number]].values.data() + row;
  }
  const double* At(size_t number, size_t row) const {
    return table_.columns[at_.numbers[number]].values.data() + row;
  }
  bool Kept(const TPatch* patch, bool clean, long cleanRun) const {
    const long index = patch->GetIndex();
    if (index <= 0 || static_cast<size_t>(index) > given_.size() ||
        given_[static_cast<size_t>(index - 1)] == 0) {
      return false;
    }
    return !clean || TCentroidTools::HasNonzeroRun(At(0, firstRow_[static_cast<size_t>(index - 1)]),
                                                   years_, cleanRun);
  }
  // Moves each kept patch's rows to rowOf, in list order; the rows only move down.
  void CloseUp(const std::vector<const TPatch*>& list, const std::vector<size_t>& rowOf) {
    for (size_t p = 0; p < list.size(); ++p) {
      const size_t from = firstRow_[static_cast<size_t>(list[p]->GetIndex() - 1)];
      for (const size_t c : at_.numbers) {
        double* const column = table_.columns[c].values.data();
        std::copy(column + from, column + from + years_, column + rowOf[p]);
      }
    }
    for (const size_t c : at_.numbers) table_.columns[c].values.resize(rowOf.back());
  }

  const long startYear_;
  const TPatchOrder order_;
  const size_t threads_;
  size_t years_ = 0;
  std::vector<size_t> firstRow_;  // by slot (index - 1)
  std::vector<char> given_;       // by slot: the file gave the patch a block
  TTable table_;
  const LongPlaces at_;  // the table's columns, found by name
};

}  // namespace

TTable TLongTable::Read(const std::string& file, const TRangeSettings& settings,
                        std::ostream& notes, const std::atomic<bool>* cancel, size_t threads,
                        bool inputs) {
  const TRangeTable kind = inputs ? TRangeTable::kLongInputs : TRangeTable::kLong;
  TModelResults results;
  LongColumns columns(settings.startYear, settings.order, threads, kind);
  TLoadRequest request{file, kind};
  request.cancel = cancel;
  request.threads = threads;
  request.columns = &columns;
  const std::unique_ptr<TPatches> patches =
      TRangeTables::Load(request, settings, notes, &results);
  TTable table = columns.Finish(patches.get(), settings.clean, settings.cleanRun, results,
                                TYearLabels::Of(file, results, settings));
  if (settings.clean && patches->GetNumPatches() > 0 &&
      table.columns[ColumnOf(table, "patch")].levels.empty()) {
    TRangeTables::NoteNothingLeft(notes, settings, file);
  }
  return table;
}

}  // namespace ternwick
