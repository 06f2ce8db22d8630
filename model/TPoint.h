#pragma once

namespace ternwick {

// A point of the map plane: x then y, in the units of the patch map (y as the map
// gives it). A plain value; operations that return a new point hand it to the caller.
// Every point of the system, patches' locations, centroids and hull corners, is one.
class TPoint {
 public:
  TPoint(double x, double y) : x_(x), y_(y) {}

  double X() const { return x_; }
  double Y() const { return y_; }
  void SetX(double x) { x_ = x; }
  void SetY(double y) { y_ = y; }
  // Writable coordinates, kept for callers that assign through them (point.X() = 3);
  // SetX and SetY say the same more plainly.
  double& X() { return x_; }
  double& Y() { return y_; }

  // New point: this minus `other` (borrowed), coordinate by coordinate. Caller owns it.
  // A null `other`, here and in Distance, throws std::invalid_argument.
  TPoint* Diff(const TPoint* other) const;

  // New point with the same coordinates. Caller owns it.
  TPoint* Clone() const;

  // Euclidean distance to `other` (borrowed).
  double Distance(const TPoint* other) const;

 private:
  double x_;
  double y_;
};

}  // namespace ternwick
