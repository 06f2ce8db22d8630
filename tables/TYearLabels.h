#pragma once

#include <string>

#include "model/TModelResults.h"
#include "tables/TRangeSettings.h"

namespace ternwick {

// How the tables label a file's time steps with calendar years. The reader keeps the
// results of time step k (from 1) under the year start + k - 1, a year a step; the
// tables show them under start + (k - 1) s, s the whole years of a time step, beside k
// itself. A file whose step is not a whole number of years (or not in years) keeps a
// year a step, and Fault() says why.
class TYearLabels {
 public:
  // The years of a time step of `results`: `settings.yearsPerStep` when given, else the
  // file's own (setting lines 36 and 37) when it is in years and above 0; 0 when neither
  // gives one, with the reason in `why` when not null.
  static double StepYears(const TModelResults& results, const TRangeSettings& settings,
                          std::string* why = nullptr);

  // The labels of `results`'s time steps from `settings.startYear`, for `file`. Throws
  // TArgumentError when the last step's year would pass the largest year.
  static TYearLabels Of(const std::string& file, const TModelResults& results,
                        const TRangeSettings& settings);

  // The calendar year of the results the reader keeps under `readYear`.
  long Year(long readYear) const { return start_ + (readYear - start_) * step_; }
  // The year under which the reader keeps the results of time step `step` (from 1).
  long ReadYear(long step) const { return start_ + step - 1; }
  // The time step (from 1) of the results kept under `readYear`.
  long Step(long readYear) const { return readYear - start_ + 1; }
  // The whole years of a time step: 1 when the file's step is not a whole number of years.
  long YearsPerStep() const { return step_; }
  // Empty, or why the years count time steps: the file's step, given, is not a whole
  // number of years.
  const std::string& Fault() const { return fault_; }

 private:
  long start_ = 1;
  long step_ = 1;
  std::string fault_;
};

}  // namespace ternwick
