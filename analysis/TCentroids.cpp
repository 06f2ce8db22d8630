#include "analysis/TCentroids.h"

#include <stdexcept>

void TCentroids::SetCoords(long year, TPoint* point) {
  if (point == nullptr) throw std::runtime_error("A series point must not be null");
  std::unique_ptr<TPoint> adopted(point);
  std::unique_ptr<TPoint>& slot = points_[year];
  if (slot.get() == point) {
    adopted.release();  // already owned by the slot
    return;
  }
  slot = std::move(adopted);
}

TPoint* TCentroids::GetCoords(long year) const {
  const TPoint* point = FindCoords(year);
  if (point == nullptr) throw std::runtime_error("Year does not exist.");
  return point->Clone();
}

const TPoint* TCentroids::FindCoords(long year) const {
  const auto it = points_.find(year);
  return it == points_.end() ? nullptr : it->second.get();
}

std::vector<long> TCentroids::GetYearList() const {
  std::vector<long> years;
  years.reserve(points_.size());
  for (const auto& entry : points_) years.push_back(entry.first);
  return years;
}
