#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestModels.h"
#include "analysis/TMovement.h"

using namespace ternwick;
using testmodels::Same;

namespace {

// Moves from the last position, passing over years without one; bearings clockwise from
// the top of the map as drawn (-y up unless y grows upward).
TEST(TMovementTest, StepsFromTheLastPosition) {
  struct Case {
    const char* name;
    bool yUp;
    long year;
    bool present;
    double x, y;
    double distance, speed, bearing, displacement;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {"first position", false, 2000, true, 0, 0, nan, nan, nan, 0},
      {"east", false, 2001, true, 3, 0, 3, 3, 90, 3},
      {"no position", false, 2002, false, 0, 0, nan, nan, nan, nan},
      {"up the map is -y, over two years", false, 2003, true, 3, -4, 4, 2, 0, 5},
      {"no move: no bearing", false, 2004, true, 3, -4, 0, 0, nan, 5},
  };
  TMovement path(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TPoint point(c.x, c.y);
    const TMovement::Step step = path.Next(c.year, c.present ? &point : nullptr);
    EXPECT_TRUE(Same(step.distance, c.distance)) << step.distance;
    EXPECT_TRUE(Same(step.speed, c.speed)) << step.speed;
    EXPECT_TRUE(Same(step.bearing, c.bearing)) << step.bearing;
    EXPECT_TRUE(Same(step.displacement, c.displacement)) << step.displacement;
  }
  // 3 + 4 + 0 over the four years from 2000 to 2004.
  EXPECT_DOUBLE_EQ(path.MeanSpeed(), 7.0 / 4);
  // With y up, a move to +y is north and one to -y south.
  TMovement up(true);
  const TPoint origin(0, 0), north(0, 1), south(0, -1);
  up.Next(1, &origin);
  EXPECT_DOUBLE_EQ(up.Next(2, &north).bearing, 0);
  EXPECT_DOUBLE_EQ(up.Next(3, &south).bearing, 180);
  EXPECT_TRUE(std::isnan(TMovement(false).MeanSpeed()));
}

}  // namespace
