/*
 * Stores a patch's populations by year in one of two layouts and switches between them as years
 * arrive. While the years run unbroken, first_ plus an index gives the year of each population;
 * after the first gap, a sorted key list in the optional Extra block runs parallel to the
 * populations. SetYear alone decides when to leave the compact layout, and lookups, year limits
 * and cloning ask IsContiguous before they touch Extra. Notes and statistics share that block,
 * which GetExtra allocates on first need.
 */
#include "model/TPatch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "model/TArgumentTools.h"

namespace ternwick {

namespace {

// Offset of `year` from `first` when year >= first, computed without signed overflow.
unsigned long OffsetFrom(long first, long year) {
  return static_cast<unsigned long>(year) - static_cast<unsigned long>(first);
}

}  // namespace

TPatch::TPatch(std::string name, std::string note, double x, double y)
    : name_(std::move(name)), point_(x, y) {
  if (!note.empty()) GetExtra().note = std::move(note);
}

TPatch::Extra& TPatch::GetExtra() {
  if (!extra_) extra_ = std::make_unique<Extra>();
  return *extra_;
}

// The static empty string gives patches without an Extra block something that outlives the call,
// so a reference can be returned without allocating.
const std::string& TPatch::GetNote() const {
  static const std::string kEmpty;
  return extra_ ? extra_->note : kEmpty;
}

TYearStatistics TPatch::GetStatistics(long year) const {
  if (extra_ && extra_->statistics) return extra_->statistics->Get(year);
  const double none = std::nan("");
  return {none, none, none};
}

void TPatch::CopyStatistics(long firstYear, size_t count, double* sd, double* min,
                            double* max) const {
  if (extra_ && extra_->statistics) {
    extra_->statistics->CopyTo(firstYear, count, sd, min, max);
    return;
  }
  const double none = std::nan("");
  for (size_t i = 0; i < count; ++i) sd[i] = min[i] = max[i] = none;
}

void TPatch::SetStatistics(std::unique_ptr<TPatchStatistics> statistics) {
  // Removing statistics from a patch that has no Extra block must not allocate one.
  if (!statistics && !extra_) return;
  GetExtra().statistics = std::move(statistics);
}

long TPatch::GetMinYear() const {
  if (pops_.empty()) return std::numeric_limits<long>::max();
  return IsContiguous() ? first_ : extra_->keys.front();
}

long TPatch::GetMaxYear() const {
  if (pops_.empty()) return std::numeric_limits<long>::min();
  // The sum is unsigned because first_ plus the size passes the largest long when the last year is
  // that limit. Three years from 1990 give 1990 + 3 - 1 = 1992.
  return IsContiguous() ? static_cast<long>(static_cast<unsigned long>(first_) + pops_.size() - 1)
                        : extra_->keys.back();
}

void TPatch::ReserveYears(long count) {
  if (count <= 0) return;
  pops_.reserve(static_cast<size_t>(count));
  if (!IsContiguous()) extra_->keys.reserve(static_cast<size_t>(count));
}

const double* TPatch::FindYear(long year) const {
  if (pops_.empty()) return nullptr;
  if (IsContiguous()) {
    if (year < first_) return nullptr;
    const unsigned long offset = OffsetFrom(first_, year);
    return offset < pops_.size() ? &pops_[offset] : nullptr;
  }
  const std::vector<long>& keys = extra_->keys;
  const auto it = std::lower_bound(keys.begin(), keys.end(), year);
  if (it == keys.end() || *it != year) return nullptr;
  return &pops_[static_cast<size_t>(it - keys.begin())];
}

double TPatch::GetYear(long year) const {
  const double* value = FindYear(year);
  if (value == nullptr) throw std::runtime_error("Year does not exist");
  return *value;
}

// Keys are built aside and moved in last, so a failed allocation leaves the patch contiguous and
// intact. Call it only with years stored, since an empty key list still means contiguous.
void TPatch::MakeSparse() {
  std::vector<long> keys;
  keys.reserve(pops_.capacity());
  for (size_t i = 0; i < pops_.size(); ++i) keys.push_back(first_ + static_cast<long>(i));
  GetExtra().keys = std::move(keys);
}

void TPatch::SetYear(long year, double population) {
  if (pops_.empty()) {
    first_ = year;
    // An offset equal to the size is the next year and still extends the run. With 2000 to 2002
    // stored, 2003 has offset 3 and is appended, while 2005 has offset 5 and goes to the sparse
    // branch, as does any year before first_.
    pops_.push_back(population);
  } else if (IsContiguous() && year >= first_ && OffsetFrom(first_, year) <= pops_.size()) {
    const unsigned long offset = OffsetFrom(first_, year);
    if (offset == pops_.size()) {
      pops_.push_back(population);
    } else {
      pops_[offset] = population;
    }
  } else {
    // The switch is one way: filling the gap later keeps the key list.
    if (IsContiguous()) MakeSparse();
    std::vector<long>& keys = extra_->keys;
    const auto it = std::lower_bound(keys.begin(), keys.end(), year);
    // One index serves both vectors, which must stay equal in length and order.
    const auto index = it - keys.begin();
    if (it != keys.end() && *it == year) {
      pops_[static_cast<size_t>(index)] = population;
    } else {
      // Room first, so that neither insertion can fail after the other.
      if (pops_.size() == pops_.capacity()) pops_.reserve(pops_.size() * 2 + 1);
      if (keys.size() == keys.capacity()) keys.reserve(keys.size() * 2 + 1);
      pops_.insert(pops_.begin() + index, population);
      keys.insert(keys.begin() + index, year);
    }
  }
}

std::vector<long> TPatch::GetYearList() const {
  if (!IsContiguous()) return extra_->keys;
  std::vector<long> years;
  years.reserve(pops_.size());
  for (size_t i = 0; i < pops_.size(); ++i) years.push_back(first_ + static_cast<long>(i));
  return years;
}

TPatch* TPatch::ShallowClone() const {
  auto copy = std::make_unique<TPatch>(name_, GetNote(), point_.X(), point_.Y());
  copy->index_ = index_;
  return copy.release();
}

void TPatch::DeepClone(TPatch* target) const {
  TArgumentTools::RequireNotNull(target, "TPatch::DeepClone", "target");
  // Cloning onto itself would only rewrite the same values, so it stops here.
  if (target == this) return;
  const std::vector<long> years = GetYearList();
  for (size_t i = 0; i < years.size(); ++i) target->SetYear(years[i], pops_[i]);
}

TPatch* TPatch::Clone() const {
  std::unique_ptr<TPatch> copy(ShallowClone());
  copy->pops_ = pops_;
  copy->first_ = first_;
  // Keys are copied only when in use, so a contiguous copy gets no Extra block for them.
  if (!IsContiguous()) copy->GetExtra().keys = extra_->keys;
  if (extra_ && extra_->statistics) {
    // The statistics are copied as a new object, because each patch owns its own.
    copy->SetStatistics(std::make_unique<TPatchStatistics>(*extra_->statistics));
  }
  return copy.release();
}

}  // namespace ternwick
