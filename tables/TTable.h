#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tables/TRowSink.h"
#include "tables/TTableDeclaration.h"

namespace ternwick {

// A table held by column, as the R and Python packages hand it on: numbers in one
// array a column, texts as codes into a list of distinct UTF-8 texts (so a patch name
// repeated over a thousand years is held once). Whole numbers are held as 64-bit
// integers, the form both packages hand on.
class TTable {
 public:
  // A missing whole number.
  static constexpr int64_t kMissingWhole = INT64_MIN;

  // The size from which cells are allocated by AllocateLarge.
  static constexpr size_t kLarge = size_t{4} << 20;

  // `bytes` of memory aligned to 2 MiB, advised to the system as huge pages and mapped
  // in at once; given back by FreeLarge with the same `bytes`. Throws std::bad_alloc.
  static void* AllocateLarge(size_t bytes);
  static void FreeLarge(void* memory, size_t bytes) noexcept;

  // The allocator of the cells: new cells of a plain type are left unset rather than
  // zeroed, so that sizing a column of millions of rows costs nothing until the rows
  // are written (on the threads that write them). Whoever sizes a column sets every
  // cell.
  template <typename T>
  struct Unset : std::allocator<T> {
    template <typename U>
    struct rebind {
      using other = Unset<U>;
    };
    Unset() = default;
    template <typename U>
    Unset(const Unset<U>&) noexcept {}
    template <typename U>
    void construct(U* at) noexcept(std::is_nothrow_default_constructible<U>::value) {
      ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
      ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
    // Large columns (4 MiB and more) sit on huge pages where the system offers them on
    // request: a column of millions of rows is then mapped in a few hundred faults
    // rather than hundreds of thousands, which is most of the cost of a fresh table.
    T* allocate(size_t n) {
      if (n < kLarge / sizeof(T)) return std::allocator<T>::allocate(n);
      return static_cast<T*>(TTable::AllocateLarge(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept {
      if (n < kLarge / sizeof(T)) {
        std::allocator<T>::deallocate(p, n);
      } else {
        TTable::FreeLarge(p, n * sizeof(T));
      }
    }
  };
  template <typename T>
  using Cells = std::vector<T, Unset<T>>;

  struct Column {
    std::string name;
    TCell::Kind kind = TCell::kNumber;  // kWhole, kNumber, kText or kLogical
    Cells<double> values;               // kNumber: NaN is missing
    Cells<int64_t> wholes;              // kWhole, kLogical (0 or 1): kMissingWhole is missing
    Cells<int32_t> codes;               // kText: an index into `levels`, -1 is missing
    std::vector<std::string> levels;    // kText: the distinct texts, as UTF-8
  };

  std::vector<Column> columns;
  size_t rows = 0;

  // Whether a column of `kind` holds its cells in `wholes`.
  static bool HoldsWholes(TCell::Kind kind) {
    return kind == TCell::kWhole || kind == TCell::kLogical;
  }

  // The table's rows, one by one, into `sink`; texts are views of the table's own.
  void WriteRows(TRowSink& sink) const;

  // Takes rows as a sink and appends them to a table of the given columns. Throws
  // std::invalid_argument for a row of another width, a text cell in a number column,
  // a number cell in a text column or a number that is not whole in a whole column
  // (NaN is missing there); a faulty row adds nothing.
  class Builder : public TRowSink {
   public:
    explicit Builder(const std::vector<TTableColumn>& columns);

    void Row(const std::vector<TCell>& cells) override;
    void Expect(size_t rows) override;

    // The table built so far, which the builder gives up.
    TTable Take();

   private:
    // Finds the code of a text cell's text: the text the column saw last (patch after
    // patch), then the same address seen before, then the text itself.
    struct Dictionary {
      std::vector<std::string> raw;  // as given, beside the UTF-8 levels
      std::unordered_map<const char*, int32_t> byAddress;
      std::unordered_map<std::string, int32_t> byText;
      int32_t last = -1;
      const char* lastAddress = nullptr;
    };
    int32_t Code(size_t column, std::string_view text);

    std::vector<Column> columns_;
    size_t rows_ = 0;
    std::vector<Dictionary> dictionaries_;
  };

  // `parts` joined row after row. With `file` names (one a part), a leading text
  // column "file" names each row's part, unless the parts already begin with a column
  // of that name. Every text column, the file column too, lists each distinct text
  // once. The parts are emptied.
  static TTable Join(std::vector<TTable>& parts, const std::vector<std::string>& files);
};

}  // namespace ternwick
