#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/TPoint.h"

// A named series of at most one point per year, ascending by year: yearly centroids
// and the smoothed and shift series made from them. The series owns its points.
class TCentroids {
 public:
  explicit TCentroids(std::string name) : name_(std::move(name)) {}
  TCentroids(const TCentroids&) = delete;
  TCentroids& operator=(const TCentroids&) = delete;

  const std::string& GetName() const { return name_; }

  // Adopts `point` as the point of `year`. A different point already stored for that
  // year is destroyed. Throws std::runtime_error for a null point.
  void SetCoords(long year, TPoint* point);

  // A new copy of the point of `year`; the caller owns it. Throws
  // std::runtime_error("Year does not exist.") when the year has no point.
  TPoint* GetCoords(long year) const;

  // The point of `year`, borrowed, or null when there is none.
  const TPoint* FindCoords(long year) const;

  bool YearExists(long year) const { return points_.count(year) == 1; }

  // Every year that has a point, ascending; empty for an empty series.
  std::vector<long> GetYearList() const;

 private:
  std::map<long, std::unique_ptr<TPoint>> points_;
  std::string name_;
};
