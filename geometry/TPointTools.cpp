#include "geometry/TPointTools.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "model/TArgumentTools.h"
#include "model/TNumberTools.h"
#include "model/TOwnership.h"

namespace ternwick {

namespace {

// (a + b) as an exact sum hi + lo.
inline void TwoSum(double a, double b, double& hi, double& lo) {
  hi = a + b;
  const double bv = hi - a;
  const double av = hi - bv;
  lo = (a - av) + (b - bv);
}

}  // namespace

int TPointTools::ExactOrientation(const TPoint& a, const TPoint& b, const TPoint& c) {
  // Each difference is exactly hi + lo; each product of two parts is exactly a
  // product plus its fma remainder. Sum all terms exactly as an expansion.
  double d[4][2];
  TwoSum(b.X(), -a.X(), d[0][0], d[0][1]);
  TwoSum(c.Y(), -a.Y(), d[1][0], d[1][1]);
  TwoSum(b.Y(), -a.Y(), d[2][0], d[2][1]);
  TwoSum(c.X(), -a.X(), d[3][0], d[3][1]);
  double expansion[33];
  int size = 0;
  auto add = [&](double term) {
    double q = term;
    for (int i = 0; i < size; ++i) {
      double hi;
      double lo;
      TwoSum(q, expansion[i], hi, lo);
      expansion[i] = lo;
      q = hi;
    }
    expansion[size++] = q;
  };
  for (int sign = 1, pair = 0; pair < 2; ++pair, sign = -sign) {
    const double(&u)[2] = d[pair * 2];
    const double(&v)[2] = d[pair * 2 + 1];
    for (double p : u) {
      for (double q : v) {
        // Zero terms (the low parts of exact differences are 0) add nothing.
        const double product = p * q;
        if (product != 0) add(sign * product);
        const double remainder = std::fma(p, q, -product);
        if (remainder != 0) add(sign * remainder);
      }
    }
  }
  for (int i = size - 1; i >= 0; --i) {
    if (expansion[i] > 0) return 1;
    if (expansion[i] < 0) return -1;
  }
  return 0;
}

void TPointTools::RequireSupported(const TPoint& point) {
  if (std::abs(point.X()) > kMaxCoordinate || std::abs(point.Y()) > kMaxCoordinate) {
    const double beyond = std::abs(point.X()) > kMaxCoordinate ? point.X() : point.Y();
    throw std::runtime_error("Coordinate " + TNumberTools::DoubleToString(beyond) +
                             " is beyond the range of hulls and polygon areas (at most " +
                             TNumberTools::DoubleToString(kMaxCoordinate) + " in absolute value)");
  }
}

TPoint* TPointTools::FindCentroid(std::vector<TPoint*> points) {
  TArgumentTools::RequireNoneNull(points, "TPointTools::FindCentroid", "points");
  double sx = 0.0;
  double sy = 0.0;
  for (const TPoint* point : points) {
    sx += point->X();
    sy += point->Y();
  }
  const double count = static_cast<double>(points.size());
  return std::make_unique<TPoint>(sx / count, sy / count).release();
}

double TPointTools::Theta(const TPoint* p1, const TPoint* p2) {
  TArgumentTools::RequireNotNull(p1, "TPointTools::Theta", "p1");
  TArgumentTools::RequireNotNull(p2, "TPointTools::Theta", "p2");
  const double dx = p1->X() - p2->X();
  const double dy = p1->Y() - p2->Y();
  double t = (dx == 0 && dy == 0) ? 0.0 : dy / (std::abs(dx) + std::abs(dy));
  if (dx < 0) {
    t = 2 - t;
  } else if (dy < 0) {
    t = t + 4;
  }
  return t * 90.0;
}

double TPointTools::Heron(const TPoint* p1, const TPoint* p2, const TPoint* p3) {
  TArgumentTools::RequireNotNull(p1, "TPointTools::Heron", "p1");
  TArgumentTools::RequireNotNull(p2, "TPointTools::Heron", "p2");
  TArgumentTools::RequireNotNull(p3, "TPointTools::Heron", "p3");
  const double a = p1->Distance(p2);
  const double b = p1->Distance(p3);
  const double c = p2->Distance(p3);
  const double s = (a + b + c) * 0.5;
  const double product = s * (s - a) * (s - b) * (s - c);
  return product < 0 ? 0.0 : std::sqrt(product);
}

double TPointTools::FindConvexPolygonArea(std::vector<TPoint*> points) {
  TArgumentTools::RequireNoneNull(points, "TPointTools::FindConvexPolygonArea", "points");
  std::vector<TPoint> values;
  values.reserve(points.size());
  for (const TPoint* point : points) values.push_back(*point);
  return FindConvexPolygonArea(values);
}

double TPointTools::FindConvexPolygonArea(const std::vector<TPoint>& points) {
  if (points.size() < 3) return 0.0;
  // The shoelace formula over the vertices translated to the first: every term is a
  // small triangle's doubled area, so thin and far-off polygons keep their digits.
  for (const TPoint& point : points) {
    if (std::isfinite(point.X()) && std::isfinite(point.Y())) RequireSupported(point);
  }
  const double x0 = points.front().X();
  const double y0 = points.front().Y();
  double twice = 0.0;
  for (size_t i = 1; i + 1 < points.size(); ++i) {
    const double ax = points[i].X() - x0;
    const double ay = points[i].Y() - y0;
    const double bx = points[i + 1].X() - x0;
    const double by = points[i + 1].Y() - y0;
    twice += ax * by - bx * ay;
  }
  return std::abs(twice) / 2;
}

std::vector<TPoint*> TPointTools::FindConvexHull(std::vector<TPoint*> points) {
  TArgumentTools::RequireNoneNull(points, "TPointTools::FindConvexHull", "points");
  std::vector<TPoint> values;
  values.reserve(points.size());
  for (const TPoint* point : points) values.push_back(*point);
  std::vector<std::unique_ptr<TPoint>> corners;
  for (const TPoint& corner : FindConvexHull(std::move(values))) {
    corners.push_back(std::make_unique<TPoint>(corner));
  }
  return TOwnership::ReleaseAll(std::move(corners));
}

std::vector<TPoint> TPointTools::FindConvexHull(std::vector<TPoint> points) {
  points.erase(std::remove_if(
                   points.begin(), points.end(),
                   [](const TPoint& p) { return !std::isfinite(p.X()) || !std::isfinite(p.Y()); }),
               points.end());
  std::sort(points.begin(), points.end(), IsHullOrder);
  return FindConvexHullOfSorted(points);
}

std::vector<TPoint> TPointTools::FindConvexHullOfSorted(const std::vector<TPoint>& points) {
  std::vector<TPoint> sorted;
  sorted.reserve(points.size());
  for (const TPoint& point : points) {
    if (!std::isfinite(point.X()) || !std::isfinite(point.Y())) continue;
    RequireSupported(point);
    if (!sorted.empty() && sorted.back().X() == point.X() && sorted.back().Y() == point.Y())
      continue;
    sorted.push_back(point);
  }

  // Points strictly inside the quadrilateral of the leftmost, lowest, rightmost and
  // highest points are no corners, since those four lie on the hull in that order:
  // leaving them out spares the chain most of its work and leaves the hull as it is.
  constexpr size_t kFilterFrom = 32;
  if (sorted.size() >= kFilterFrom) {
    const TPoint left = sorted.front();
    const TPoint right = sorted.back();
    TPoint low = left;
    TPoint high = left;
    for (const TPoint& point : sorted) {
      if (point.Y() < low.Y()) low = point;
      if (point.Y() > high.Y()) high = point;
    }
    sorted.erase(std::remove_if(sorted.begin(), sorted.end(),
                                [&](const TPoint& p) {
                                  return Orientation(left, low, p) > 0 &&
                                         Orientation(low, right, p) > 0 &&
                                         Orientation(right, high, p) > 0 &&
                                         Orientation(high, left, p) > 0;
                                }),
                 sorted.end());
  }

  // Monotone chain: the lower hull left to right, then the upper hull back, keeping
  // only strict left turns.
  std::vector<TPoint> hull;
  if (sorted.size() <= 2) {
    hull = sorted;
  } else {
    hull.reserve(2 * sorted.size());
    for (const TPoint& v : sorted) {
      while (hull.size() >= 2 && Orientation(hull[hull.size() - 2], hull.back(), v) <= 0) {
        hull.pop_back();
      }
      hull.push_back(v);
    }
    const size_t lowerSize = hull.size() + 1;
    for (size_t i = sorted.size() - 1; i-- > 0;) {
      const TPoint& v = sorted[i];
      while (hull.size() >= lowerSize && Orientation(hull[hull.size() - 2], hull.back(), v) <= 0) {
        hull.pop_back();
      }
      hull.push_back(v);
    }
    hull.pop_back();  // the first point again
  }

  // Start from the lowest point, the leftmost among the lowest.
  const auto lowest =
      std::min_element(hull.begin(), hull.end(), [](const TPoint& a, const TPoint& b) {
        return a.Y() < b.Y() || (a.Y() == b.Y() && a.X() < b.X());
      });
  std::rotate(hull.begin(), lowest, hull.end());
  return hull;
}

}  // namespace ternwick
