#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/TPoint.h"

namespace ternwick {

// A named series of at most one point per year, ascending by year: yearly centroids
// and the smoothed and shift series made from them. The series owns its points.
// Points set by value in ascending order of year are kept in one array (16 bytes a
// point while the years run unbroken), so that series over a million years stay small.
class TCentroids {
 public:
  explicit TCentroids(std::string name) : name_(std::move(name)) {}
  TCentroids(const TCentroids&) = delete;
  TCentroids& operator=(const TCentroids&) = delete;

  const std::string& GetName() const { return name_; }

  // Adopts `point` as the point of `year`; the series keeps that very point. A
  // different point stored for that year is destroyed. Throws std::invalid_argument for
  // a null point, and for a point that the series already holds for another year (it
  // cannot own one point twice); the point it already holds for this year changes
  // nothing.
  void SetCoords(long year, TPoint* point);
  void SetCoords(long year, std::unique_ptr<TPoint> point) { SetCoords(year, point.release()); }

  // Stores a copy of `point` as the point of `year`; a point stored for that year is
  // destroyed. The fast way to build a series: copies set in ascending order of year
  // take 16 bytes a point.
  void SetCoords(long year, const TPoint& point);

  // A new copy of the point of `year`; the caller owns it. Throws
  // std::runtime_error("Year does not exist.") when the year has no point.
  TPoint* GetCoords(long year) const;

  // The point of `year`, borrowed, or null when there is none. A point handed to
  // SetCoords by pointer stays valid until it is replaced; a copy stored by value until
  // the series next changes.
  const TPoint* FindCoords(long year) const;

  bool YearExists(long year) const { return FindCoords(year) != nullptr; }

  // Every year that has a point, ascending; empty for an empty series.
  std::vector<long> GetYearList() const;

 private:
  // The index in values_ of `year`, or values_.size() when it has none there.
  size_t IndexOf(long year) const;

  // Copies in ascending order of year: values_[i] is the point of first_ + i while
  // keys_ is empty (the years run unbroken), otherwise of keys_[i].
  std::vector<TPoint> values_;
  std::vector<long> keys_;
  long first_ = 0;
  // Points handed over by pointer, and copies set before the last year of values_. A
  // point here hides a copy in values_ of the same year.
  std::map<long, std::unique_ptr<TPoint>> adopted_;
  std::set<const TPoint*> held_;  // the points of adopted_
  std::string name_;
};

}  // namespace ternwick
