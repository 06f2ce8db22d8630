/*
 * Finds how many years a time step lasts and turns that into calendar labels. StepYears picks the
 * step or explains its absence; Of accepts it only when whole, otherwise keeps one year a step and
 * records the fault, and finally checks that the last label fits in a long.
 */
#include "tables/TYearLabels.h"

#include <cmath>
#include <limits>

#include "model/TError.h"
#include "model/TNumberTools.h"
#include "model/TPatchLine.h"
#include "model/TTextTools.h"

namespace ternwick {

double TYearLabels::StepYears(const TModelResults& results, const TRangeSettings& settings,
                              std::string* why) {
  // A step given in the settings wins before the file's own unit is looked at, so it also serves
  // files in other units.
  if (settings.yearsPerStep > 0) return settings.yearsPerStep;
  const std::string unit(results.Setting(37));
  const std::string lower = TTextTools::Lower(unit);
  const double size = TPatchLine::Number(results.Setting(36));
  // A NaN size fails the first comparison; infinity needs the second test.
  if ((lower == "years" || lower == "year") && size > 0 && std::isfinite(size)) return size;
  if (why != nullptr) {
    *why = results.settingLines.empty()
               ? " does not give its time step (it is not in the program's layout)"
           : lower != "years" && lower != "year"
               ? "'s time steps are in '" + unit + "', not years"
               : "'s time step size '" + std::string(results.Setting(36)) + "' is not above 0";
  }
  return 0;
}

TYearLabels TYearLabels::Of(const std::string& file, const TModelResults& results,
                            const TRangeSettings& settings) {
  TYearLabels labels;
  labels.start_ = settings.startYear;
  std::string why;
  const double years = StepYears(results, settings, &why);
  // The largest step taken as whole years: far beyond any model's.
  constexpr double kLargest = 1e6;
  // The range makes the cast exact. A step of 2.5 fails the trunc test, so step_ stays 1 and the
  // fault is set.
  if (years >= 1 && years <= kLargest && std::trunc(years) == years) {
    labels.step_ = static_cast<long>(years);
  } else if (years > 0) {
    labels.fault_ = file + "'s time step is " + TNumberTools::ShortestToString(years) +
                    " years, not a whole number of years";
  } else if (!results.settingLines.empty()) {
    labels.fault_ = file + why;
  }
  // Ten 5-year steps from 2000 end at 2000 + 9 * 5 = 2045. The check below subtracts the start
  // from the limit, since adding first could overflow; a start of 0 or less cannot raise the
  // product.
  const long steps = results.timeSteps;
  // (steps - 1) s is at most 1e6 times a count of lines held in memory: no overflow.
  if (steps > 1 && labels.start_ > 0 &&
      (steps - 1) * labels.step_ > std::numeric_limits<long>::max() - labels.start_) {
    throw TArgumentError("The " + std::to_string(steps) + " time steps of " + file +
                         " from start year " + std::to_string(labels.start_) + ", " +
                         std::to_string(labels.step_) + " years each, pass the largest year");
  }
  return labels;
}

}  // namespace ternwick
