#include "model/TPatchStatistics.h"

#include <cmath>
#include <utility>

namespace ternwick {

TPatchStatistics::TPatchStatistics(long firstYear, TCompactColumn sd, TCompactColumn min,
                                   TCompactColumn max)
    : firstYear_(firstYear), sd_(std::move(sd)), min_(std::move(min)), max_(std::move(max)) {}

TYearStatistics TPatchStatistics::Get(long year) const {
  const double none = std::nan("");
  if (year < firstYear_) return {none, none, none};
  const unsigned long offset =
      static_cast<unsigned long>(year) - static_cast<unsigned long>(firstYear_);
  if (offset >= sd_.Size()) return {none, none, none};
  return {sd_.At(offset), min_.At(offset), max_.At(offset)};
}

}  // namespace ternwick
