/*
 * Does plane arithmetic on points; Diff and Clone release a new heap object from its unique_ptr,
 * so the caller must delete it.
 */
#include "model/TPoint.h"

#include <cmath>
#include <memory>

#include "model/TArgumentTools.h"

namespace ternwick {

TPoint* TPoint::Diff(const TPoint* other) const {
  TArgumentTools::RequireNotNull(other, "TPoint::Diff", "other");
  return std::make_unique<TPoint>(x_ - other->x_, y_ - other->y_).release();
}

TPoint* TPoint::Clone() const { return std::make_unique<TPoint>(x_, y_).release(); }

double TPoint::Distance(const TPoint* other) const {
  TArgumentTools::RequireNotNull(other, "TPoint::Distance", "other");
  const double dx = x_ - other->x_;
  const double dy = y_ - other->y_;
  // Offsets of 3 and 4 give a distance of 5.
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace ternwick
