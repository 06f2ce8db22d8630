/*
 * Stores a table by column and moves it in and out by row. The Builder checks each incoming row
 * and spreads it over typed arrays: texts as codes into a column's list of levels, whole and
 * logical cells as 64-bit integers, other numbers as doubles. Take hands the finished table over,
 * Join appends several tables into one, and WriteRows plays a table back into a row sink. The
 * arrays of a column that its kind does not use stay empty, which the rollback in Row and the
 * copying in Join rely on.
 */
#include "tables/TTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "model/TTextTools.h"

namespace ternwick {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// `bytes` rounded up to whole huge pages; 0 when that overflows.
size_t Rounded(size_t bytes) {
  // 3 MiB becomes 4 MiB. A sum that wraps round comes out smaller than `bytes` and is turned into
  // 0; a request for 0 bytes gives 0 as well, so AllocateLarge answers both with std::bad_alloc.
  const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  return rounded < bytes ? 0 : rounded;
}

}  // namespace

void* TTable::AllocateLarge(size_t bytes) {
  const size_t rounded = Rounded(bytes);
  if (rounded == 0) throw std::bad_alloc();
#if defined(__linux__)
  // A mapping of its own, 2 MiB aligned (the slack around it is given back), advised as
  // huge pages and mapped in at once: the columns are written right after, and a page
  // fault for every 4 KiB of a fresh column costs more than the reading itself.
  const size_t span = rounded + kHugePage;
  // One huge page more than needed is mapped, because mmap promises only ordinary page alignment.
  // For 3 MiB asked, 6 MiB are mapped; if they start at address 5 MiB, the aligned block runs from
  // 6 to 10 MiB, and 1 MiB is given back on each side.
  void* mapped = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  char* const start = static_cast<char*>(mapped);
  const uintptr_t address = reinterpret_cast<uintptr_t>(start);
  // The outer remainder makes the shift 0 for a start that is already aligned; without it a whole
  // huge page would be skipped.
  char* const aligned = start + ((kHugePage - address % kHugePage) % kHugePage);
  if (aligned > start) ::munmap(start, static_cast<size_t>(aligned - start));
  char* const end = start + span;
  if (aligned + rounded < end)
    ::munmap(aligned + rounded, static_cast<size_t>(end - (aligned + rounded)));
#if defined(MADV_HUGEPAGE)
  ::madvise(aligned, rounded, MADV_HUGEPAGE);  // hints: refused, the pages stay small
#endif
#if defined(MADV_POPULATE_WRITE)
  ::madvise(aligned, rounded, MADV_POPULATE_WRITE);  // refused, pages fault in on use
#endif
  return aligned;
#else
  void* memory = std::aligned_alloc(kHugePage, rounded);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
#endif
}

// `bytes` must be the size given to AllocateLarge: the length to unmap is worked out from it
// again, and the slack is already gone by then.
void TTable::FreeLarge(void* memory, size_t bytes) noexcept {
  if (memory == nullptr) return;
#if defined(__linux__)
  ::munmap(memory, Rounded(bytes));
#else
  (void)bytes;
  std::free(memory);
#endif
}

namespace {

// A number cell of a whole column: NaN is missing; any other must be a whole number.
int64_t Whole(double number, const std::string& column) {
  if (std::isnan(number)) return TTable::kMissingWhole;
  // The bounds lie just inside the range of int64_t, so the cast below is defined; infinities fail
  // them too. 3.0 passes, 3.5 throws.
  if (!(number > -9.2e18 && number < 9.2e18) || std::trunc(number) != number) {
    throw std::invalid_argument("TTable::Builder: a number that is not whole in column " + column);
  }
  return static_cast<int64_t>(number);
}

}  // namespace

void TTable::WriteRows(TRowSink& sink) const {
  sink.Expect(rows);
  // One vector of cells serves every row, so a sink that keeps a row has to copy it.
  std::vector<TCell> cells(columns.size());
  for (size_t row = 0; row < rows; ++row) {
    for (size_t c = 0; c < columns.size(); ++c) {
      const Column& column = columns[c];
      if (column.kind == TCell::kText) {
        const int32_t code = column.codes[row];
        cells[c] =
            code < 0 ? TCell::Missing() : TCell::Text(column.levels[static_cast<size_t>(code)]);
      } else if (HoldsWholes(column.kind)) {
        const int64_t whole = column.wholes[row];
        cells[c] = whole == kMissingWhole         ? TCell::Missing()
                   : column.kind == TCell::kWhole ? TCell::Whole(whole)
                                                  : TCell::Logical(whole != 0);
      } else {
        // A column of doubles has no separate mark for missing: its NaN goes to TCell::Number as
        // it is.
        cells[c] = TCell::Number(column.values[row]);
      }
    }
    sink.Row(cells);
  }
}

TTable::Builder::Builder(const std::vector<TTableColumn>& columns) : dictionaries_(columns.size()) {
  for (const TTableColumn& column : columns) {
    Column made;
    made.name = column.name;
    made.kind = column.kind;
    columns_.push_back(std::move(made));
  }
}

// Gives a text its code, trying the cheapest lookup first: the address of the last text, then the
// addresses seen, then the text itself. An address is only a hint, as a buffer may be refilled, so
// `same` compares the characters each time. If a buffer that held "a" (code 0) now holds "b", the
// comparison fails, the text lookup decides, and the address is pointed at the code of "b".
int32_t TTable::Builder::Code(size_t column, std::string_view text) {
  Dictionary& d = dictionaries_[column];
  auto same = [&](int32_t code) { return code >= 0 && d.raw[static_cast<size_t>(code)] == text; };
  if (text.data() == d.lastAddress && same(d.last)) return d.last;
  int32_t code = -1;
  const auto atAddress = d.byAddress.find(text.data());
  if (atAddress != d.byAddress.end() && same(atAddress->second)) {
    code = atAddress->second;
  } else {
    const auto known = d.byText.find(std::string(text));
    if (known != d.byText.end()) {
      code = known->second;
    } else {
      Column& target = columns_[column];
      if (target.levels.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        throw std::runtime_error("Too many different texts in column " + target.name);
      }
      code = static_cast<int32_t>(target.levels.size());
      // levels and raw grow together, so one code indexes both. raw keeps the text as it came in,
      // because later cells are compared before conversion to UTF-8.
      target.levels.push_back(TTextTools::ToUtf8(text));
      d.raw.emplace_back(text);
      d.byText.emplace(std::string(text), code);
    }
    d.byAddress[text.data()] = code;
  }
  d.last = code;
  d.lastAddress = text.data();
  return code;
}

void TTable::Builder::Expect(size_t count) {
  for (Column& column : columns_) {
    if (column.kind == TCell::kText) {
      // The count is added to what is already there, so the hint also works between rows.
      column.codes.reserve(column.codes.size() + count);
    } else if (HoldsWholes(column.kind)) {
      column.wholes.reserve(column.wholes.size() + count);
    } else {
      column.values.reserve(column.values.size() + count);
    }
  }
}

void TTable::Builder::Row(const std::vector<TCell>& cells) {
  if (cells.size() != columns_.size()) {
    throw std::invalid_argument("TTable::Builder: a row of " + std::to_string(cells.size()) +
                                " cells for " + std::to_string(columns_.size()) + " columns");
  }
  // Every cell is checked before any is added, so that a faulty row adds nothing.
  for (size_t i = 0; i < cells.size(); ++i) {
    const Column& column = columns_[i];
    const TCell& cell = cells[i];
    if (cell.kind == TCell::kMissing) continue;
    if (column.kind == TCell::kText && cell.kind != TCell::kText) {
      throw std::invalid_argument("TTable::Builder: a number in text column " + column.name);
    }
    if (column.kind != TCell::kText && cell.kind == TCell::kText) {
      throw std::invalid_argument("TTable::Builder: a text in number column " + column.name);
    }
    if ((column.kind == TCell::kLogical) != (cell.kind == TCell::kLogical)) {
      throw std::invalid_argument("TTable::Builder: logical and other cells mixed in column " +
                                  column.name);
    }
    // Called only for its exception; the value is converted again when it is stored.
    if (column.kind == TCell::kWhole && cell.kind == TCell::kNumber)
      Whole(cell.number, column.name);
  }
  try {
    for (size_t i = 0; i < cells.size(); ++i) {
      Column& column = columns_[i];
      const TCell& cell = cells[i];
      const bool missing = cell.kind == TCell::kMissing;
      if (column.kind == TCell::kText) {
        column.codes.push_back(missing ? -1 : Code(i, cell.text));
      } else if (column.kind == TCell::kLogical) {
        column.wholes.push_back(missing ? kMissingWhole : int64_t{cell.whole != 0});
      } else if (column.kind == TCell::kWhole) {
        column.wholes.push_back(missing                      ? kMissingWhole
                                : cell.kind == TCell::kWhole ? int64_t{cell.whole}
                                                             : Whole(cell.number, column.name));
      } else {
        column.values.push_back(missing ? std::numeric_limits<double>::quiet_NaN()
                                : cell.kind == TCell::kWhole ? static_cast<double>(cell.whole)
                                                             : cell.number);
      }
    }
  } catch (...) {
    // Out of memory part way: the columns go back to the rows before this one.
    for (Column& column : columns_) {
      // Only columns that had already received this row's cell are one longer than rows_. The
      // minimum leaves the others alone, and shrinking needs no memory. Levels added by the row
      // stay, without a code pointing to them.
      column.codes.resize(std::min(column.codes.size(), rows_));
      column.wholes.resize(std::min(column.wholes.size(), rows_));
      column.values.resize(std::min(column.values.size(), rows_));
    }
    throw;
  }
  // Counted last, so rows_ is the number of complete rows, which the rollback above depends on.
  ++rows_;
}

// Leaves the builder ready for another table with the same names and kinds. The dictionaries must
// be emptied too: their codes point into the levels that have just moved away, and the next table
// numbers its texts from 0 again.
TTable TTable::Builder::Take() {
  TTable taken;
  taken.rows = rows_;
  for (Column& column : columns_) {
    Column empty;
    empty.name = column.name;
    empty.kind = column.kind;
    taken.columns.push_back(std::move(column));
    column = std::move(empty);
  }
  rows_ = 0;
  dictionaries_.assign(columns_.size(), Dictionary());
  return taken;
}

// Appends the parts in order and empties them on the way. The first part sets the names and kinds,
// and columns are matched by position, so every part needs the same layout. File names become a
// leading "file" column, unless the first part already starts with one; then they are not used.
TTable TTable::Join(std::vector<TTable>& parts, const std::vector<std::string>& files) {
  if (!files.empty() && files.size() != parts.size()) {
    throw std::invalid_argument("TTable::Join: " + std::to_string(files.size()) +
                                " file names for " + std::to_string(parts.size()) + " parts");
  }
  TTable joined;
  if (parts.empty()) return joined;
  for (const TTable& part : parts) joined.rows += part.rows;
  const bool hasFile = !parts.front().columns.empty() && parts.front().columns[0].name == "file";
  if (!files.empty() && !hasFile) {
    Column file;
    file.name = "file";
    file.kind = TCell::kText;
    file.codes.reserve(joined.rows);
    std::unordered_map<std::string, int32_t> known;  // a file named twice is one text
    for (size_t p = 0; p < parts.size(); ++p) {
      // The code offered is the next free one and counts only if the name is new; otherwise the
      // entry found keeps its earlier code.
      const auto found =
          known.emplace(TTextTools::ToUtf8(files[p]), static_cast<int32_t>(file.levels.size()));
      if (found.second) file.levels.push_back(found.first->first);
      file.codes.insert(file.codes.end(), parts[p].rows, found.first->second);
    }
    joined.columns.push_back(std::move(file));
  }
  for (size_t c = 0; c < parts.front().columns.size(); ++c) {
    Column column;
    column.name = parts.front().columns[c].name;
    column.kind = parts.front().columns[c].kind;
    if (column.kind == TCell::kText) {
      // Each part's codes are mapped onto the joined list of texts.
      column.codes.reserve(joined.rows);
      std::unordered_map<std::string, int32_t> known;
      for (TTable& part : parts) {
        Column& from = part.columns[c];
        // With levels {a, b} in the first part and {b, c} in the second, the joined list is {a, b,
        // c} and the second part's map is {1, 2}, so its codes 0 and 1 become 1 and 2. Missing
        // cells stay -1.
        std::vector<int32_t> map(from.levels.size());
        for (size_t k = 0; k < from.levels.size(); ++k) {
          const auto found =
              known.emplace(from.levels[k], static_cast<int32_t>(column.levels.size()));
          if (found.second) column.levels.push_back(std::move(from.levels[k]));
          map[k] = found.first->second;
        }
        for (const int32_t code : from.codes) {
          column.codes.push_back(code < 0 ? -1 : map[static_cast<size_t>(code)]);
        }
        // Each source column is released as soon as it is copied, so the parts shrink while the
        // joined table grows.
        from = Column();
      }
    } else {
      column.values.reserve(HoldsWholes(column.kind) ? 0 : joined.rows);
      column.wholes.reserve(HoldsWholes(column.kind) ? joined.rows : 0);
      for (TTable& part : parts) {
        Column& from = part.columns[c];
        // Both arrays are appended without asking for the kind, since the one not in use is empty.
        column.values.insert(column.values.end(), from.values.begin(), from.values.end());
        column.wholes.insert(column.wholes.end(), from.wholes.begin(), from.wholes.end());
        from = Column();
      }
    }
    joined.columns.push_back(std::move(column));
  }
  // The row counts still stand in the parts after their columns are gone; this resets them to
  // empty tables.
  for (TTable& part : parts) part = TTable();
  return joined;
}

}  // namespace ternwick
