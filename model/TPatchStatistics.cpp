/*
 * Looks up yearly statistics in three parallel columns by one offset, the year less firstYear_.
 * The length tests read sd_ alone, so the three columns must be equally long.
 */
#include "model/TPatchStatistics.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ternwick {

TPatchStatistics::TPatchStatistics(long firstYear, TCompactColumn sd, TCompactColumn min,
                                   TCompactColumn max)
    : firstYear_(firstYear), sd_(std::move(sd)), min_(std::move(min)), max_(std::move(max)) {}

TYearStatistics TPatchStatistics::Get(long year) const {
  const double none = std::nan("");
  if (year < firstYear_) return {none, none, none};
  // Subtracting as unsigned avoids signed overflow when the two years lie far apart; the test
  // above has ruled out a negative difference.
  const unsigned long offset =
      static_cast<unsigned long>(year) - static_cast<unsigned long>(firstYear_);
  if (offset >= sd_.Size()) return {none, none, none};
  return {sd_.At(offset), min_.At(offset), max_.At(offset)};
}

void TPatchStatistics::CopyTo(long firstYear, size_t count, double* sd, double* min,
                              double* max) const {
  // The years outside the columns first, then the columns' part in one pass each.
  const double none = std::nan("");
  size_t done = 0;
  // With columns for 2000 and 2001, a request for 5 years from 1998 writes two NaN years here,
  // copies two, and leaves one NaN year to the last loop.
  for (; done < count && firstYear + static_cast<long>(done) < firstYear_; ++done) {
    sd[done] = min[done] = max[done] = none;
  }
  if (done < count) {
    const size_t offset = static_cast<size_t>(static_cast<unsigned long>(firstYear) + done -
                                              static_cast<unsigned long>(firstYear_));
    // The test comes first because Size() - offset would wrap around for an offset past the end.
    const size_t inside = offset < sd_.Size() ? std::min(count - done, sd_.Size() - offset) : 0;
    sd_.CopyTo(offset, inside, sd + done);
    min_.CopyTo(offset, inside, min + done);
    max_.CopyTo(offset, inside, max + done);
    done += inside;
  }
  for (; done < count; ++done) sd[done] = min[done] = max[done] = none;
}

}  // namespace ternwick
