#pragma once

#include <cmath>
#include <vector>

#include "model/TPoint.h"

namespace ternwick {

// Planar geometry over lists of points (y up): vertex mean, pseudo-angle, triangle and
// convex polygon areas, convex hull. Lists are taken by value and their points are
// borrowed: no operation changes or frees a point it is given. A null point, or a null
// entry of a list, throws std::invalid_argument naming the parameter.
class TPointTools {
 public:
  // New point: the mean x and mean y of `points`; (NaN, NaN) for an empty list.
  // Caller owns it.
  static TPoint* FindCentroid(std::vector<TPoint*> points);

  // Pseudo-angle of the direction from p2 to p1, in [0, 360): ordered as the true angle
  // counterclockwise from +x and equal to it at multiples of 45 degrees. Equal points
  // give 0.
  static double Theta(const TPoint* p1, const TPoint* p2);

  // Area of the triangle p1 p2 p3 from its side lengths; 0 for points on a line, also
  // when rounding would make the product under the root slightly negative.
  static double Heron(const TPoint* p1, const TPoint* p2, const TPoint* p3);

  // The exact orientation of a, b, c: +1 when they turn counterclockwise (y up), -1
  // clockwise, 0 on one line. Exact for every finite coordinate up to kMaxCoordinate in
  // absolute value: a fast floating-point filter, then exact arithmetic. Cyclic:
  // Orientation(a, b, c) == Orientation(b, c, a).
  static int Orientation(const TPoint& a, const TPoint& b, const TPoint& c) {
    // The floating-point answer when it is certainly right (inline: hulls ask millions of
    // times); otherwise the determinant summed exactly.
    const double left = (b.X() - a.X()) * (c.Y() - a.Y());
    const double right = (b.Y() - a.Y()) * (c.X() - a.X());
    const double det = left - right;
    const double bound = 3.3306690738754716e-16 * (std::abs(left) + std::abs(right));
    if (det > bound) return 1;
    if (-det > bound) return -1;
    return ExactOrientation(a, b, c);
  }

  // Area of the convex polygon whose vertices `points` lists in order around it
  // (either way round), by the shoelace formula over the vertices translated to the
  // first. A closing copy of the first vertex changes nothing. 0 for an empty list,
  // one or two points, or collinear points.
  static double FindConvexPolygonArea(std::vector<TPoint*> points);
  static double FindConvexPolygonArea(const std::vector<TPoint>& points);

  // The largest coordinate, in absolute value, that hulls and polygon areas take; their
  // arithmetic would overflow beyond it. A larger finite coordinate throws
  // std::runtime_error naming it.
  static constexpr double kMaxCoordinate = 1e150;

  // New points: the corners of the convex hull of `points`, each once, counterclockwise,
  // starting from the lowest point (smallest y, then smallest x). Points on an edge,
  // repeated points and points with a non-finite coordinate are no corners. An empty
  // list gives an empty list, one distinct point that point, two distinct points both.
  // Caller owns every returned point. O(n log n).
  static std::vector<TPoint*> FindConvexHull(std::vector<TPoint*> points);

  // The same hull over point values, for callers that hold their points by value.
  static std::vector<TPoint> FindConvexHull(std::vector<TPoint> points);

  // The same hull of `points` already in hull order (IsHullOrder: by x, then y), for
  // callers that take many hulls of subsets of one sorted list. Points with a
  // non-finite coordinate are passed over.
  static std::vector<TPoint> FindConvexHullOfSorted(const std::vector<TPoint>& points);
  static bool IsHullOrder(const TPoint& a, const TPoint& b) {
    return a.X() < b.X() || (a.X() == b.X() && a.Y() < b.Y());
  }

 private:
  static void RequireSupported(const TPoint& point);
  // Orientation by exact arithmetic, for the cases its filter cannot decide.
  static int ExactOrientation(const TPoint& a, const TPoint& b, const TPoint& c);
};

}  // namespace ternwick
