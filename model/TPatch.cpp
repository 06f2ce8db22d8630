#include "model/TPatch.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

// Offset of `year` from `first` when year >= first, computed without signed overflow.
unsigned long OffsetFrom(long first, long year) {
  return static_cast<unsigned long>(year) - static_cast<unsigned long>(first);
}

}  // namespace

TPatch::TPatch(std::string name, std::string note, double x, double y)
    : name_(std::move(name)),
      note_(std::move(note)),
      minYear_(std::numeric_limits<long>::max()),
      maxYear_(std::numeric_limits<long>::min()),
      point_(std::make_unique<TPoint>(x, y)) {}

const double* TPatch::FindYear(long year) const {
  if (pops_.empty()) return nullptr;
  if (IsContiguous()) {
    if (year < first_) return nullptr;
    const unsigned long offset = OffsetFrom(first_, year);
    return offset < pops_.size() ? &pops_[offset] : nullptr;
  }
  const auto it = std::lower_bound(keys_.begin(), keys_.end(), year);
  if (it == keys_.end() || *it != year) return nullptr;
  return &pops_[static_cast<size_t>(it - keys_.begin())];
}

double TPatch::GetYear(long year) const {
  const double* value = FindYear(year);
  if (value == nullptr) throw std::runtime_error("Year does not exist");
  return *value;
}

void TPatch::MakeSparse() {
  keys_.reserve(pops_.size());
  for (size_t i = 0; i < pops_.size(); ++i) keys_.push_back(first_ + static_cast<long>(i));
}

void TPatch::SetYear(long year, double population) {
  if (pops_.empty()) {
    first_ = year;
    pops_.push_back(population);
  } else if (IsContiguous() && year >= first_ && OffsetFrom(first_, year) <= pops_.size()) {
    const unsigned long offset = OffsetFrom(first_, year);
    if (offset == pops_.size()) {
      pops_.push_back(population);
    } else {
      pops_[offset] = population;
    }
  } else {
    if (IsContiguous()) MakeSparse();
    const auto it = std::lower_bound(keys_.begin(), keys_.end(), year);
    const auto index = it - keys_.begin();
    if (it != keys_.end() && *it == year) {
      pops_[static_cast<size_t>(index)] = population;
    } else {
      keys_.insert(it, year);
      pops_.insert(pops_.begin() + index, population);
    }
  }
  if (maxYear_ < year) maxYear_ = year;
  if (year < minYear_) minYear_ = year;
}

std::vector<long> TPatch::GetYearList() const {
  if (!IsContiguous()) return keys_;
  std::vector<long> years;
  years.reserve(pops_.size());
  for (size_t i = 0; i < pops_.size(); ++i) years.push_back(first_ + static_cast<long>(i));
  return years;
}

TPatch* TPatch::ShallowClone() const {
  return std::make_unique<TPatch>(name_, note_, point_->X(), point_->Y()).release();
}

void TPatch::DeepClone(TPatch* target) const {
  if (target == this) return;
  const std::vector<long> years = GetYearList();
  for (size_t i = 0; i < years.size(); ++i) target->SetYear(years[i], pops_[i]);
}

TPatch* TPatch::Clone() const {
  std::unique_ptr<TPatch> copy(ShallowClone());
  copy->pops_ = pops_;
  copy->keys_ = keys_;
  copy->first_ = first_;
  copy->minYear_ = minYear_;
  copy->maxYear_ = maxYear_;
  return copy.release();
}
