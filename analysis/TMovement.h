#pragma once

#include "model/TPoint.h"

namespace ternwick {

// How far a centroid moved, year by year: from its last earlier position (years without
// a position are passed over), the distance, the speed per year and the bearing,
// clockwise from the top of the map as drawn. Also the straight distance from its first
// position and the whole path's mean speed.
class TMovement {
 public:
  // `yUp`: y grows upward on the map, so up the map is +y; otherwise -y.
  explicit TMovement(bool yUp) : yUp_(yUp) {}

  // One year's move; NaN where there is none (no position, the first position, a
  // bearing of no move). The first position's displacement is 0.
  struct Step {
    double distance, speed, bearing, displacement;
  };

  // The move to `point` (null or not finite: no position) in `year`, after the years
  // given so far, which come in ascending order.
  Step Next(long year, const TPoint* point);

  // The mean speed per year over the whole path so far; NaN without two positions.
  double MeanSpeed() const;

 private:
  bool yUp_;
  bool started_ = false;
  TPoint first_{0, 0};
  TPoint last_{0, 0};
  long firstYear_ = 0;
  long lastYear_ = 0;
  double path_ = 0;
};

}  // namespace ternwick
