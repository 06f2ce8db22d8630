#pragma once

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
  TPoint* Diff(const TPoint* other) const;

  // New point with the same coordinates. Caller owns it.
  TPoint* Clone() const;

  // Euclidean distance to `other` (borrowed).
  double Distance(const TPoint* other) const;

 private:
  double x_;
  double y_;
};
