/*
 * Follows a point through the years, keeping the first and last positions and the path length so
 * far. Each usable position updates them, and the mean speed is read from what they hold.
 */
#include "analysis/TMovement.h"

#include <cmath>

namespace ternwick {

TMovement::Step TMovement::Next(long year, const TPoint* point) {
  const double none = std::nan("");
  // Returning before any state changes makes the next move span the gap: 6 units over two years
  // gives speed 3.
  if (point == nullptr || !std::isfinite(point->X()) || !std::isfinite(point->Y())) {
    return {none, none, none, none};
  }
  Step step{none, none, none, none};
  if (!started_) {
    started_ = true;
    first_ = *point;
    firstYear_ = year;
    step.displacement = 0;
  } else {
    const double dx = point->X() - last_.X();
    const double dy = point->Y() - last_.Y();
    step.distance = std::hypot(dx, dy);
    step.speed = step.distance / static_cast<double>(year - lastYear_);
    // Up the map is -y unless the map is drawn with y up.
    const double north = yUp_ ? dy : -dy;
    if (step.distance > 0) {
      // Passing dx first measures clockwise from north: due east gives 90.
      double degrees = std::atan2(dx, north) * 180.0 / 3.14159265358979323846;
      if (degrees < 0) degrees += 360;
      // Adding 360 to a tiny negative angle can round to 360 itself.
      step.bearing = degrees >= 360 ? 0 : degrees;
    }
    step.displacement = std::hypot(point->X() - first_.X(), point->Y() - first_.Y());
    path_ += step.distance;
  }
  last_ = *point;
  lastYear_ = year;
  return step;
}

double TMovement::MeanSpeed() const {
  return started_ && lastYear_ > firstYear_ ? path_ / static_cast<double>(lastYear_ - firstYear_)
                                            : std::nan("");
}

}  // namespace ternwick
