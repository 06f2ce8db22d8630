/*
 * Checks the TPointTools geometry functions against hand-worked values and, where the sign of a
 * turn matters, against exact integer arithmetic. A test writes its points as coordinate pairs;
 * PointList turns them into TPoint objects, the library runs on the pointer list, and Coordinates
 * turns the resulting corners back into pairs that compare with ==. Hull wraps that round trip for
 * the hull tests. ExactOrientation is the reference for Orientation and for hull convexity and
 * containment, and its shift must suit the finest bit of the coordinates passed in. The tests
 * share no state, and the random ones seed their own generators.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <stdexcept>
#include <utility>

#include "TestModels.h"
#include "geometry/TPointTools.h"

using namespace ternwick;
using testmodels::TOwnedPoints;

namespace {

using Points = std::vector<std::pair<double, double>>;

// Owns points made from coordinate pairs and hands out the plain list.
struct PointList {
  // Fills owned first and then raw in the same order, so raw[i] is the i-th coordinate pair. The
  // pointers refer to heap objects, not to slots of the vector, so growth of owned would not
  // disturb them. They are valid only while this PointList lives.
  explicit PointList(const Points& coords) {
    for (const auto& c : coords) owned.push_back(std::make_unique<TPoint>(c.first, c.second));
    for (const auto& p : owned) raw.push_back(p.get());
  }
  std::vector<std::unique_ptr<TPoint>> owned;
  std::vector<TPoint*> raw;
};

// Reads every pointer without a check, so the list must hold no nulls. Order is kept, which lets
// callers test the sequence of corners as well as the set.
Points Coordinates(const std::vector<TPoint*>& points) {
  Points coords;
  for (const TPoint* p : points) coords.emplace_back(p->X(), p->Y());
  return coords;
}

// The corners are copied out as plain pairs before list and hull go out of scope, so the result
// depends on neither.
Points Hull(const Points& input) {
  const PointList list(input);
  const TOwnedPoints hull(TPointTools::FindConvexHull(list.raw));
  return Coordinates(hull.Get());
}

TEST(TPointToolsTest, ThetaOfCompassDirectionsAndBetween) {
  struct Case {
    double dx, dy, want;
  };
  // The expected values are not true angles between the compass directions: (2, 1) gives 30, where
  // the arctangent would give about 26.57. They fit 90 * dy / (|dx| + |dy|) = 90 * 1 / 3 in the
  // first quadrant, and (-2, 1) mirrors it to 180 - 30 = 150. A zero vector gives 0.
  const Case cases[] = {{1, 0, 0},    {1, 1, 45},    {0, 1, 90},   {-1, 1, 135},
                        {-1, 0, 180}, {-1, -1, 225}, {0, -1, 270}, {1, -1, 315},
                        {2, 1, 30},   {-2, 1, 150},  {0, 0, 0}};
  // A centre away from (0, 0) shows that only the difference of the two points counts. The centre
  // is the second argument of Theta.
  const TPoint origin(5, 5);
  for (const Case& c : cases) {
    const TPoint to(5 + c.dx, 5 + c.dy);
    EXPECT_NEAR(TPointTools::Theta(&to, &origin), c.want, 1e-12) << c.dx << "," << c.dy;
  }
}

TEST(TPointToolsTest, HeronCentroidAndPolygonAreas) {
  const PointList right({{0, 0}, {4, 0}, {0, 3}});
  // The sides are 3, 4 and 5, so s = 6 and sqrt(6 * 3 * 2 * 1) = 6, the same as half of 4 * 3.
  EXPECT_DOUBLE_EQ(TPointTools::Heron(right.raw[0], right.raw[1], right.raw[2]), 6);
  // Collinear points whose product rounds below zero still give 0, never NaN.
  const PointList lines[] = {PointList({{0, 0}, {1, 0}, {2, 0}}),
                             PointList({{0.1, 0.1}, {0.2, 0.2}, {0.3, 0.3}}),
                             PointList({{1e-3, 7.7}, {2e-3, 15.4}, {3e-3, 23.1}})};
  for (const PointList& line : lines) {
    const double area = TPointTools::Heron(line.raw[0], line.raw[1], line.raw[2]);
    EXPECT_FALSE(std::isnan(area));
    EXPECT_NEAR(area, 0, 1e-9);
  }

  // The centroid is the mean of the points: (0 + 4 + 0) / 3 and (0 + 0 + 3) / 3. The caller owns
  // the returned point and has to free it.
  const std::unique_ptr<TPoint> centre(TPointTools::FindCentroid(right.raw));
  EXPECT_DOUBLE_EQ(centre->X(), 4.0 / 3);
  EXPECT_DOUBLE_EQ(centre->Y(), 1);
  // An empty list still yields a point that can be dereferenced, with NaN in both coordinates, so
  // callers must test the coordinates and not the pointer.
  const std::unique_ptr<TPoint> none(TPointTools::FindCentroid({}));
  EXPECT_TRUE(std::isnan(none->X()) && std::isnan(none->Y()));

  struct Case {
    const char* name;
    Points polygon;
    double want;
  };
  // Areas come out positive for either winding, a repeated closing vertex adds nothing, and fewer
  // than three distinct vertices give 0. For the quadrilateral the cross terms are 1 + 7 + 4 - 2 =
  // 10, and half of that is 5.
  const Case cases[] = {
      {"unit square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1},
      {"unit square closed", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, 1},
      {"clockwise", {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, 1},
      {"quadrilateral", {{1, 0}, {3, 1}, {2, 3}, {0, 2}}, 5},
      {"hexagon", {{5, 0}, {8, 5}, {7, 8}, {3, 7}, {2, 6}, {1, 1}}, 37},
      {"one point", {{2, 3}}, 0},
      {"segment", {{0, 0}, {2, 2}}, 0},
      {"empty", {}, 0},
  };
  for (const Case& c : cases) {
    const PointList list(c.polygon);
    EXPECT_NEAR(TPointTools::FindConvexPolygonArea(list.raw), c.want, 1e-9) << c.name;
  }
}

TEST(TPointToolsTest, HullOfHandCheckedSets) {
  struct Case {
    const char* name;
    Points input;
    Points want;
  };
  // Each expected list is in hull order: lowest point first, leftmost on a tie, then
  // counterclockwise, without duplicates or points in the middle of an edge. In the general
  // position case (6, 2) is only just inside the edge from (5, 0) to (8, 5): the cross product is
  // 3 * 2 - 5 * 1 = 1.
  const Case cases[] = {
      {"empty", {}, {}},
      {"one point", {{2, 3}}, {{2, 3}}},
      {"copies of one point", {{2, 3}, {2, 3}, {2, 3}}, {{2, 3}}},
      {"two points", {{1, 0}, {0, 0}}, {{0, 0}, {1, 0}}},
      {"square listed from the start",
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"square listed otherwise",
       {{1, 1}, {0, 1}, {1, 0}, {0, 0}},
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"points on a ray", {{0, 0}, {1, 1}, {2, 2}, {0, 2}}, {{0, 0}, {2, 2}, {0, 2}}},
      {"ray with a point off it",
       {{0, 0}, {1, 1}, {2, 2}, {0, 2}, {1.2, 1.5}},
       {{0, 0}, {2, 2}, {0, 2}}},
      {"duplicate start", {{0, 0}, {0, 0}, {1, 1}}, {{0, 0}, {1, 1}}},
      {"collinear run", {{3, 3}, {0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {3, 3}}},
      {"general position",
       {{3, 7}, {1, 1}, {6, 2}, {8, 5}, {4, 4}, {2, 6}, {7, 8}, {5, 0}},
       {{5, 0}, {8, 5}, {7, 8}, {3, 7}, {2, 6}, {1, 1}}},
      {"level start takes the leftmost", {{2, 0}, {0, 0}, {1, 2}}, {{0, 0}, {2, 0}, {1, 2}}},
      {"non-finite points are ignored",
       {{0, 0}, {NAN, 1}, {1, INFINITY}, {1, 0}, {0, 1}},
       {{0, 0}, {1, 0}, {0, 1}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hull(c.input), c.want) << c.name;
  }
}

// The corners must be new objects, not pointers into the input. Writing 99 through each one and
// then rereading the input would reveal any shared storage.
TEST(TPointToolsTest, HullLeavesItsInputAlone) {
  const PointList list({{1, 1}, {0, 0}, {2, 0}});
  const TOwnedPoints hull(TPointTools::FindConvexHull(list.raw));
  for (TPoint* corner : hull.Get()) {
    EXPECT_TRUE(std::find(list.raw.begin(), list.raw.end(), corner) == list.raw.end());
    corner->X() = 99;
  }
  EXPECT_EQ(Coordinates(list.raw), (Points{{1, 1}, {0, 0}, {2, 0}}));
}

// Twice the signed area of triangle o, a, b in plain double arithmetic, positive for a left turn.
// It has to stay this simple, because the orientation grid test counts how often its rounded sign
// is wrong.
double Cross(const std::pair<double, double>& o, const std::pair<double, double>& a,
             const std::pair<double, double>& b) {
  return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
}

// Signed area, positive for counterclockwise order, so it matches the library's unsigned area only
// for lists wound that way. The modulo joins the last vertex to the first, and an empty list gives
// 0.
double Shoelace(const Points& polygon) {
  double twice = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const auto& p = polygon[i];
    const auto& q = polygon[(i + 1) % polygon.size()];
    twice += p.first * q.second - q.first * p.second;
  }
  return twice / 2;
}

__extension__ typedef __int128 Int128;  // GCC and clang

// An exact orientation for dyadic coordinates: scaled by 2^shift they are integers
// below 2^60, so the cross product is exact in 128 bits. Independent of the library.
int ExactOrientation(const std::pair<double, double>& a, const std::pair<double, double>& b,
                     const std::pair<double, double>& c, int shift) {
  // The cast drops any fraction, so too small a shift would silently judge different points. With
  // values below 2^60, differences stay below 2^61 and products below 2^122, which leaves room in
  // 128 bits.
  auto whole = [shift](double v) { return static_cast<Int128>(std::ldexp(v, shift)); };
  const Int128 cross = (whole(b.first) - whole(a.first)) * (whole(c.second) - whole(a.second)) -
                       (whole(b.second) - whole(a.second)) * (whole(c.first) - whole(a.first));
  return cross > 0 ? 1 : cross < 0 ? -1 : 0;
}

// Builds temporary TPoints so that tests can pass pairs. The tests compare the result with ==, so
// it must be exactly 1, 0 or -1, not just have the right sign.
int Orientation(const std::pair<double, double>& a, const std::pair<double, double>& b,
                const std::pair<double, double>& c) {
  return TPointTools::Orientation(TPoint(a.first, a.second), TPoint(b.first, b.second),
                                  TPoint(c.first, c.second));
}

// Random sets with integer grids, collinear runs and duplicates: exact integer
// arithmetic makes every property check exact.
Points RandomSet(std::mt19937& random, int kind) {
  std::uniform_int_distribution<int> size(0, 120);  // large sets are filtered first
  std::uniform_int_distribution<int> coord(-20, 20);
  Points points;
  const int n = size(random);
  for (int i = 0; i < n; ++i) {
    switch (kind) {
      case 0:  // small grid: many duplicates and collinear points
        // The remainder keeps the sign of the dividend, so coordinates run from -3 to 3 and there
        // are only 49 possible points.
        points.emplace_back(coord(random) % 4, coord(random) % 4);
        break;
      case 1: {  // points on a few lines
        const int t = coord(random);
        // The index picks one of the lines y = 2t + 1, y = -t and y = 5, so t = 4 can give (4, 9),
        // (4, -4) or (4, 5).
        points.emplace_back(t, (i % 3 == 0) ? 2 * t + 1 : (i % 3 == 1 ? -t : 5));
        break;
      }
      default:
        points.emplace_back(coord(random), coord(random));
    }
    // Since i = 0 qualifies, the first point of a non-empty set always occurs at least twice. With
    // n = 1 the set is two copies of one point, which must give a hull of one corner.
    if (i % 7 == 0 && !points.empty()) points.push_back(points.front());
  }
  return points;
}

TEST(TPointToolsTest, HullPropertiesOnRandomSets) {
  // The fixed seed repeats the same sets on a given standard library. The algorithms behind the
  // distributions and std::shuffle are not fixed by the standard, so a failing round number may
  // not carry over to another one.
  std::mt19937 random(5);
  for (int round = 0; round < 3000; ++round) {
    const Points input = RandomSet(random, round % 3);
    const Points hull = Hull(input);
    SCOPED_TRACE(round);
    const std::set<std::pair<double, double>> inputSet(input.begin(), input.end());
    ASSERT_EQ(hull.empty(), input.empty());
    // Every corner is an input point, and each appears once.
    const std::set<std::pair<double, double>> corners(hull.begin(), hull.end());
    ASSERT_EQ(corners.size(), hull.size());
    for (const auto& corner : hull) ASSERT_TRUE(inputSet.count(corner));
    // Starts at the lowest, leftmost point.
    if (!hull.empty()) {
      const auto lowest = *std::min_element(input.begin(), input.end(), [](auto a, auto b) {
        return a.second < b.second || (a.second == b.second && a.first < b.first);
      });
      ASSERT_EQ(hull.front(), lowest);
    }
    // A hull of one corner enters neither branch when the input has a single distinct point; the
    // checks above already pin it to that point.
    if (hull.size() >= 3) {
      for (size_t i = 0; i < hull.size(); ++i) {
        const auto& o = hull[i];
        const auto& a = hull[(i + 1) % hull.size()];
        // Strictly convex, counterclockwise (integer coordinates: exact).
        ASSERT_EQ(ExactOrientation(o, a, hull[(i + 2) % hull.size()], 0), 1);
        // Every input point inside or on this edge.
        for (const auto& p : input) ASSERT_GE(ExactOrientation(o, a, p, 0), 0);
      }
      const PointList hullPoints(hull);
      EXPECT_NEAR(TPointTools::FindConvexPolygonArea(hullPoints.raw), Shoelace(hull), 1e-9);
    } else if (inputSet.size() >= 2) {
      // Two corners: the whole set lies on the segment between them.
      ASSERT_EQ(hull.size(), 2u);
      for (const auto& p : input) ASSERT_EQ(ExactOrientation(hull[0], hull[1], p, 0), 0);
    }
    Points shuffled = input;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    // The starting corner and the direction are fixed, so the whole sequence must match, not just
    // the set of corners. The shuffle draws from the same generator, so changing it alters the
    // sets of later rounds.
    ASSERT_EQ(Hull(shuffled), hull);
  }
}

TEST(TPointToolsTest, OrientationIsExactWhereANaiveSignTestFails) {
  // A grid of points 2^-53 apart near (0.5, 0.5), against two far points on y = x: the
  // classic case where the plain sign of the floating-point cross product is wrong.
  const double u = std::ldexp(1.0, -53);
  const std::pair<double, double> q{12, 12};
  const std::pair<double, double> r{24, 24};
  int naiveWrong = 0;
  for (int i = 0; i < 64; ++i) {
    for (int j = 0; j < 64; ++j) {
      const std::pair<double, double> p{0.5 + i * u, 0.5 + j * u};
      // Doubles in [0.5, 1) are spaced 2^-53 apart, so p is stored exactly, and a shift of 54
      // makes it whole: 0.5 + i * u becomes 2^53 + 2i. The exact sign is that of j - i, with 0 on
      // the diagonal.
      const int exact = ExactOrientation(p, q, r, 54);
      ASSERT_EQ(Orientation(p, q, r), exact) << i << "," << j;
      const double naive = Cross(p, q, r);
      naiveWrong += (naive > 0 ? 1 : naive < 0 ? -1 : 0) != exact;
      // The same answer whichever point comes first.
      ASSERT_EQ(Orientation(q, r, p), exact);
      ASSERT_EQ(Orientation(r, p, q), exact);
      // Swapping two points reverses the turn, so the sign must flip, while the two rotations
      // above keep it.
      ASSERT_EQ(Orientation(q, p, r), -exact);
    }
  }
  // Guards the test itself: if the plain formula were right on nearly all of the 4096 points,
  // agreement with the exact sign would prove little.
  EXPECT_GT(naiveWrong, 100);  // the grid does fool the plain test
}

TEST(TPointToolsTest, OrientationIsCyclicOnRandomTriples) {
  std::mt19937_64 random(8);
  std::uniform_int_distribution<int> small(-8, 8);
  for (int round = 0; round < 20000; ++round) {
    // Coordinates of few bits apart from a large offset: many near-collinear triples.
    auto coord = [&] { return 1e6 + std::ldexp(small(random), -30); };
    const std::pair<double, double> a{coord(), coord()};
    const std::pair<double, double> b{coord(), coord()};
    const std::pair<double, double> c{coord(), coord()};
    const int exact = ExactOrientation(a, b, c, 30);
    ASSERT_EQ(Orientation(a, b, c), exact) << round;
    ASSERT_EQ(Orientation(b, c, a), exact) << round;
    ASSERT_EQ(Orientation(c, a, b), exact) << round;
  }
}

TEST(TPointToolsTest, HullOfNearlyCollinearPointsContainsEveryPointExactly) {
  // Points a hair off the line y = x, where a plain floating-point orientation test
  // misjudges the turn. Containment is checked exactly, with no slack.
  const double e = std::ldexp(1.0, -50);
  const Points input = {{0.5, 0.5}, {12, 12}, {24, 24}, {0.5 + e, 0.5}, {24 - e, 24}};
  const Points hull = Hull(input);
  // The point (0.5 + e, 0.5) makes the third corner: its turn towards (24, 24) has a cross product
  // of 23.5 * 2^-50, about 2e-14. Treating that as zero would leave two corners.
  ASSERT_GE(hull.size(), 3u);
  for (size_t i = 0; i < hull.size(); ++i) {
    const auto& o = hull[i];
    const auto& a = hull[(i + 1) % hull.size()];
    EXPECT_EQ(ExactOrientation(o, a, hull[(i + 2) % hull.size()], 51), 1);
    for (const auto& p : input) EXPECT_GE(ExactOrientation(o, a, p, 51), 0);
  }
  EXPECT_EQ(hull.front(), (std::pair<double, double>{0.5, 0.5}));
}

TEST(TPointToolsTest, ThinAndFarPolygonsKeepTheirArea) {
  // A 1,000,000 x 0.001 rectangle has area 1000: a fan of Heron triangles around the
  // middle gave 500.
  const PointList thin({{0, 0}, {1e6, 0}, {1e6, 0.001}, {0, 0.001}});
  EXPECT_NEAR(TPointTools::FindConvexPolygonArea(thin.raw), 1000, 1000 * 1e-12);
  const PointList far({{1e9, 1e9}, {1e9 + 3, 1e9}, {1e9 + 3, 1e9 + 2}, {1e9, 1e9 + 2}});
  // Products of the raw coordinates are near 1e18, where doubles are 128 apart, which would swamp
  // an area of 6. Differences such as 3 and 2 are exact.
  EXPECT_DOUBLE_EQ(TPointTools::FindConvexPolygonArea(far.raw), 6);
  // Rotating the vertex list or reversing it changes nothing.
  const Points hexagon = {{5, 0}, {8, 5}, {7, 8}, {3, 7}, {2, 6}, {1, 1}};
  for (size_t k = 0; k < hexagon.size(); ++k) {
    Points turned(hexagon.begin() + static_cast<long>(k), hexagon.end());
    turned.insert(turned.end(), hexagon.begin(), hexagon.begin() + static_cast<long>(k));
    const PointList list(turned);
    EXPECT_DOUBLE_EQ(TPointTools::FindConvexPolygonArea(list.raw), 37);
    // The list above holds its own copies of the coordinates, so reversing turned in place affects
    // only the second PointList.
    std::reverse(turned.begin(), turned.end());
    const PointList back(turned);
    EXPECT_DOUBLE_EQ(TPointTools::FindConvexPolygonArea(back.raw), 37);
  }
}

TEST(TPointToolsTest, HugeCoordinatesAreAClearErrorNeverNaN) {
  const Points huge = {{0, 0}, {1e200, 0}, {0, 1e200}, {-1e200, -1e200}};
  // ThrowsMessage checks the exception type and the complete text. The message names -1e+200
  // although 1e200 comes earlier in the input, so the choice of reported coordinate is pinned too.
  EXPECT_THAT([&] { Hull(huge); },
              testing::ThrowsMessage<std::runtime_error>(
                  "Coordinate -1e+200 is beyond the range of hulls and polygon areas (at most "
                  "1e+150 in absolute value)"));
  // Up to the limit the hull is right: four corners, not two.
  const Points large = {{-1e150, -1e150}, {1e150, -1e150}, {1e150, 1e150},
                        {-1e150, 1e150},  {0, 0},          {1, 1e150}};
  // The origin is inside and (1, 1e150) lies on the top edge, so neither is a corner. Differences
  // reach 2e150 and their products 4e300, still below the double limit of about 1.8e308.
  EXPECT_EQ(Hull(large).size(), 4u);
  const PointList triangle({{-1e150, -1e150}, {1e150, -1e150}, {0, 1e150}});
  // Base and height are both 2e150, so the area is 2e300, and even the doubled area of 4e300 does
  // not overflow.
  EXPECT_DOUBLE_EQ(TPointTools::FindConvexPolygonArea(triangle.raw), 2e300);
}

}  // namespace
