#include "geometry/TPointTools.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "model/TArgumentTools.h"

namespace ternwick {

namespace {

struct Vertex {
  double x;
  double y;
};

// (a + b) as an exact sum hi + lo.
inline void TwoSum(double a, double b, double& hi, double& lo) {
  hi = a + b;
  const double bv = hi - a;
  const double av = hi - bv;
  lo = (a - av) + (b - bv);
}

// Sign of the exact value of (b - a) x (c - a): positive when a, b, c turn
// counterclockwise, 0 when they lie on a line. A fast floating-point answer is used
// when it is certainly right; otherwise the determinant is summed exactly.
int Orientation(const Vertex& a, const Vertex& b, const Vertex& c) {
  const double left = (b.x - a.x) * (c.y - a.y);
  const double right = (b.y - a.y) * (c.x - a.x);
  const double det = left - right;
  const double bound = 3.3306690738754716e-16 * (std::abs(left) + std::abs(right));
  if (det > bound) return 1;
  if (-det > bound) return -1;

  // Each difference is exactly hi + lo; each product of two parts is exactly a
  // product plus its fma remainder. Sum all terms exactly as an expansion.
  double d[4][2];
  TwoSum(b.x, -a.x, d[0][0], d[0][1]);
  TwoSum(c.y, -a.y, d[1][0], d[1][1]);
  TwoSum(b.y, -a.y, d[2][0], d[2][1]);
  TwoSum(c.x, -a.x, d[3][0], d[3][1]);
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

}  // namespace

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
  if (points.empty()) return 0.0;
  double sx = 0.0;
  double sy = 0.0;
  for (const TPoint& point : points) {
    sx += point.X();
    sy += point.Y();
  }
  const double count = static_cast<double>(points.size());
  const TPoint centre(sx / count, sy / count);
  double area = 0.0;
  for (size_t i = 1; i < points.size(); ++i) area += Heron(&points[i], &points[i - 1], &centre);
  area += Heron(&points.front(), &points.back(), &centre);
  return area;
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
  return TPoint::ReleaseAll(std::move(corners));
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
  std::vector<Vertex> sorted;
  sorted.reserve(points.size());
  for (const TPoint& point : points) {
    if (!std::isfinite(point.X()) || !std::isfinite(point.Y())) continue;
    if (!sorted.empty() && sorted.back().x == point.X() && sorted.back().y == point.Y()) continue;
    sorted.push_back({point.X(), point.Y()});
  }

  // Monotone chain: the lower hull left to right, then the upper hull back, keeping
  // only strict left turns.
  std::vector<Vertex> hull;
  if (sorted.size() <= 2) {
    hull = sorted;
  } else {
    hull.reserve(2 * sorted.size());
    for (const Vertex& v : sorted) {
      while (hull.size() >= 2 && Orientation(hull[hull.size() - 2], hull.back(), v) <= 0) {
        hull.pop_back();
      }
      hull.push_back(v);
    }
    const size_t lowerSize = hull.size() + 1;
    for (size_t i = sorted.size() - 1; i-- > 0;) {
      const Vertex& v = sorted[i];
      while (hull.size() >= lowerSize && Orientation(hull[hull.size() - 2], hull.back(), v) <= 0) {
        hull.pop_back();
      }
      hull.push_back(v);
    }
    hull.pop_back();  // the first point again
  }

  // Start from the lowest point, the leftmost among the lowest.
  const auto lowest = std::min_element(
      hull.begin(), hull.end(),
      [](const Vertex& a, const Vertex& b) { return a.y < b.y || (a.y == b.y && a.x < b.x); });
  std::rotate(hull.begin(), lowest, hull.end());

  std::vector<TPoint> corners;
  corners.reserve(hull.size());
  for (const Vertex& v : hull) corners.emplace_back(v.x, v.y);
  return corners;
}

}  // namespace ternwick
