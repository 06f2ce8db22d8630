#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace ternwick {

// A point of the map plane: x then y, in the units of the patch map (y as the map
// gives it). A plain value; operations that return a new point hand it to the caller.
class TPoint {
 public:
  TPoint(double x, double y) : x_(x), y_(y) {}

  double& X() { return x_; }
  const double& X() const { return x_; }
  double& Y() { return y_; }
  const double& Y() const { return y_; }

  // New point: this minus `other` (borrowed), coordinate by coordinate. Caller owns it.
  // A null `other`, here and in Distance, throws std::invalid_argument.
  TPoint* Diff(const TPoint* other) const;

  // New point with the same coordinates. Caller owns it.
  TPoint* Clone() const;

  // Euclidean distance to `other` (borrowed).
  double Distance(const TPoint* other) const;

  // Hands every point of `owned` to a plain list whose points the caller then owns.
  // Nothing is allocated after the points leave `owned`, so nothing can leak.
  static std::vector<TPoint*> ReleaseAll(std::vector<std::unique_ptr<TPoint>> owned);

 private:
  double x_;
  double y_;
};

// Owns the points of a list that an operation returned, until the end of its scope.
// Takes the list without allocating, so nothing can leak between the call and it.
class TOwnedPoints {
 public:
  explicit TOwnedPoints(std::vector<TPoint*> points) : points_(std::move(points)) {}
  TOwnedPoints(const TOwnedPoints&) = delete;
  TOwnedPoints& operator=(const TOwnedPoints&) = delete;
  ~TOwnedPoints() {
    for (TPoint* point : points_) std::unique_ptr<TPoint> destroy(point);
  }

  const std::vector<TPoint*>& Get() const { return points_; }

 private:
  std::vector<TPoint*> points_;
};

}  // namespace ternwick
