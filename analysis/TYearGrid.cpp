#include "analysis/TYearGrid.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "model/TArgumentTools.h"
#include "model/TExactSum.h"

namespace ternwick {

namespace {

// Where one patch's populations fall in the grid's column: `count` of them from row
// `first` on, one a row, or, for a patch whose years have gaps, scattered (`sparse`).
struct Column {
  const double* populations;
  size_t first;
  size_t count;
  bool sparse;
};

// Room for `count` doubles, aligned for huge pages when it is large.
double* AllocateCells(size_t count) {
  constexpr size_t kHugePage = size_t{2} << 20;
  const size_t bytes = std::max<size_t>(count, 1) * sizeof(double);
  if (bytes < kHugePage) {
    void* room = std::malloc(bytes);
    if (room == nullptr) throw std::bad_alloc();
    return static_cast<double*>(room);
  }
  const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* room = std::aligned_alloc(kHugePage, rounded);
  if (room == nullptr) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  ::madvise(room, rounded, MADV_HUGEPAGE);  // a hint: refused, the pages are small
#endif
  return static_cast<double*>(room);
}

}  // namespace

void TYearGrid::Release::operator()(double* values) const { std::free(values); }

TYearGrid::TYearGrid(const TPatches* patches) : years_(YearsOf(patches)) {
  const std::vector<const TPatch*> list = patches->GetPatchList();
  const size_t count = list.size();
  const size_t rows = years_.size();
  points_.reserve(count);
  std::vector<Column> columns;
  columns.reserve(count);
  bool storedNaN = false;
  for (const TPatch* patch : list) {
    points_.push_back(*patch->GetPoint());
    const size_t stored = static_cast<size_t>(patch->GetNumYears());
    const double* populations = patch->GetPopulations();
    storedNaN = storedNaN || std::any_of(populations, populations + stored,
                                         [](double value) { return std::isnan(value); });
    if (stored == 0) {
      columns.push_back({populations, 0, 0, false});
      continue;
    }
    // Both ends lie within the year list's span, so the differences cannot overflow.
    const size_t first = static_cast<size_t>(patch->GetMinYear() - years_.front());
    const size_t last = static_cast<size_t>(patch->GetMaxYear() - years_.front());
    columns.push_back({populations, first, stored, last - first + 1 != stored});
  }
  values_.reset(AllocateCells(count * rows));
  // Blocks of patches, row by row: each patch's populations are read in order and each
  // row is written in runs, rather than one column at a time across the whole grid.
  constexpr size_t kBlock = 64;
  const double none = std::nan("");
  for (size_t from = 0; from < count; from += kBlock) {
    const size_t to = std::min(count, from + kBlock);
    for (size_t k = 0; k < rows; ++k) {
      double* row = values_.get() + k * count;
      for (size_t p = from; p < to; ++p) {
        const Column& c = columns[p];
        row[p] = !c.sparse && k - c.first < c.count ? c.populations[k - c.first] : none;
      }
    }
  }
  for (size_t p = 0; p < count; ++p) {
    if (!columns[p].sparse) continue;
    const std::vector<long> own = list[p]->GetYearList();
    for (size_t i = 0; i < own.size(); ++i) {
      values_[static_cast<size_t>(own[i] - years_.front()) * count + p] = columns[p].populations[i];
    }
  }
  if (storedNaN) {
    present_.assign(count * rows, 0);
    for (size_t p = 0; p < count; ++p) {
      for (const long year : list[p]->GetYearList()) {
        present_[static_cast<size_t>(year - years_.front()) * count + p] = 1;
      }
    }
  }
  // Each row's total, once: the metrics, the edges and the pictures all ask for it.
  totals_.resize(rows);
  for (size_t k = 0; k < rows; ++k) {
    const double* row = Row(k);
    TExactSum sum;
    for (size_t p = 0; p < count; ++p) {
      if (Has(k, p)) sum.Add(row[p]);
    }
    totals_[k] = sum.Value();
  }
}

std::vector<long> TYearGrid::YearsOf(const TPatches* patches) {
  TArgumentTools::RequireNotNull(patches, "TCentroidTools::MakeYearList", "patches");
  std::vector<long> years;
  bool any = false;
  long low = 0;
  long high = 0;
  patches->ForEachPatch([&](const TPatch* patch) {
    if (patch->GetNumYears() == 0) return;
    if (!any || patch->GetMinYear() < low) low = patch->GetMinYear();
    if (!any || patch->GetMaxYear() > high) high = patch->GetMaxYear();
    any = true;
  });
  if (!any) return years;
  const unsigned long span = static_cast<unsigned long>(high) - static_cast<unsigned long>(low);
  if (span >= static_cast<unsigned long>(kMaxYearSpan)) {
    throw std::runtime_error("The years from " + std::to_string(low) + " to " +
                             std::to_string(high) + " are too many to list (at most " +
                             std::to_string(kMaxYearSpan) + ")");
  }
  years.reserve(span + 1);
  for (unsigned long i = 0; i <= span; ++i) {
    years.push_back(static_cast<long>(static_cast<unsigned long>(low) + i));
  }
  return years;
}

}  // namespace ternwick
