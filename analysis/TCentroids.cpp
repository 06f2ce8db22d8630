/*
 * Keeps one point per year in two stores: an array for copies set in ascending order of year, and
 * a map for points handed over by pointer or copies set too late for the array. Lookups ask the
 * map first, so setting a copy drops the year's map entry before it writes the array. The year
 * list merges both stores.
 */
#include "analysis/TCentroids.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <stdexcept>

namespace ternwick {

size_t TCentroids::IndexOf(long year) const {
  if (values_.empty()) return 0;
  if (keys_.empty()) {
    if (year < first_) return values_.size();
    // Subtracting as unsigned keeps a wide span from overflowing long; with first_ 2000, year 2003
    // gives offset 3.
    const unsigned long offset =
        static_cast<unsigned long>(year) - static_cast<unsigned long>(first_);
    return offset < values_.size() ? offset : values_.size();
  }
  const auto it = std::lower_bound(keys_.begin(), keys_.end(), year);
  return it != keys_.end() && *it == year ? static_cast<size_t>(it - keys_.begin())
                                          : values_.size();
}

void TCentroids::SetCoords(long year, TPoint* point) {
  if (point == nullptr) throw std::invalid_argument("TCentroids::SetCoords: point is null");
  const auto it = adopted_.find(year);
  if (it != adopted_.end() && it->second.get() == point) return;  // already this year's
  const std::less<const TPoint*> before;
  // A copy inside values_ belongs to the vector, so a unique_ptr must not take it. std::less gives
  // a total order even for pointers into separate objects.
  const bool copyHere = !values_.empty() && !before(point, values_.data()) &&
                        before(point, values_.data() + values_.size());
  if (copyHere || held_.count(point) != 0) {
    throw std::invalid_argument(
        "TCentroids::SetCoords: point is already held by this series for another year");
  }
  // Owned from here on, so the point is released if an insertion below throws.
  std::unique_ptr<TPoint> adopted(point);
  held_.insert(point);
  if (it != adopted_.end()) {
    held_.erase(it->second.get());
    it->second = std::move(adopted);
  } else {
    try {
      adopted_.emplace(year, std::move(adopted));
    } catch (...) {
      held_.erase(point);
      throw;
    }
  }
}

void TCentroids::SetCoords(long year, const TPoint& point) {
  const TPoint copy = point;  // `point` may be one of values_, which may move
  const auto it = adopted_.find(year);
  // An entry left in adopted_ would hide the copy stored below.
  if (it != adopted_.end()) {
    held_.erase(it->second.get());
    adopted_.erase(it);
  }
  const size_t index = IndexOf(year);
  if (index < values_.size()) {
    values_[index] = copy;
    return;
  }
  if (values_.empty()) {
    first_ = year;
    values_.push_back(copy);
    return;
  }
  const long last = keys_.empty()
                        ? static_cast<long>(static_cast<unsigned long>(first_) + values_.size() - 1)
                        : keys_.back();
  // The array grows only at its end, so a new year before its last one goes to the map: 2003 after
  // 2000, 2001 and 2005.
  if (year < last) {
    std::unique_ptr<TPoint> adopted = std::make_unique<TPoint>(copy);
    SetCoords(year, adopted.release());
    return;
  }
  // The first gap ends the first_ + i numbering: 2005 after 2000 and 2001 writes out keys 2000 and
  // 2001 before its own is added.
  if (keys_.empty() && year - 1 != last) {
    keys_.reserve(values_.capacity());
    for (size_t i = 0; i < values_.size(); ++i) {
      keys_.push_back(static_cast<long>(static_cast<unsigned long>(first_) + i));
    }
  }
  if (!keys_.empty()) keys_.push_back(year);
  try {
    values_.push_back(copy);
  } catch (...) {
    // keys_ and values_ pair up by index, so a key must not stay without its point.
    if (!keys_.empty()) keys_.pop_back();
    throw;
  }
}

TPoint* TCentroids::GetCoords(long year) const {
  const TPoint* point = FindCoords(year);
  if (point == nullptr) throw std::runtime_error("Year does not exist.");
  return point->Clone();
}

const TPoint* TCentroids::FindCoords(long year) const {
  if (!adopted_.empty()) {
    const auto it = adopted_.find(year);
    if (it != adopted_.end()) return it->second.get();
  }
  const size_t index = IndexOf(year);
  return index < values_.size() ? &values_[index] : nullptr;
}

std::vector<long> TCentroids::GetYearList() const {
  std::vector<long> years;
  years.reserve(values_.size() + adopted_.size());
  if (keys_.empty()) {
    for (size_t i = 0; i < values_.size(); ++i) {
      years.push_back(static_cast<long>(static_cast<unsigned long>(first_) + i));
    }
  } else {
    years = keys_;
  }
  if (adopted_.empty()) return years;
  std::vector<long> merged;
  merged.reserve(years.size() + adopted_.size());
  auto adopted = adopted_.begin();
  for (const long year : years) {
    for (; adopted != adopted_.end() && adopted->first < year; ++adopted) {
      merged.push_back(adopted->first);
    }
    // A year in both stores is listed once: 2000, 2002 merged with 2001, 2002 gives 2000, 2001,
    // 2002.
    if (adopted != adopted_.end() && adopted->first == year) ++adopted;
    merged.push_back(year);
  }
  for (; adopted != adopted_.end(); ++adopted) merged.push_back(adopted->first);
  return merged;
}

}  // namespace ternwick
