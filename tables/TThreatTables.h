#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "analysis/TThreatTools.h"
#include "model/TModelResults.h"
#include "tables/TRangeSettings.h"
#include "tables/TRowSink.h"
#include "tables/TTableDeclaration.h"
#include "tables/TYearLabels.h"

namespace ternwick {

// The red-list threat of a run year by year (the threat table), and what the about record
// and the pictures show of it.
class TThreatTables {
 public:
  struct Threat {
    std::vector<TThreatTools::Year> years;  // one a time step; empty without results
    double generationYears = 0;             // the G used
    double stepYears = 0;                   // the s used; 0 when not known
    // By default G is the first stage matrix's; when it has none, G is 0 and this says
    // why, for a note.
    std::string fallBack;
  };

  // The threat of every time step of `results`, read from `file`. A file without results
  // gives no years. With `required`, a time step unit other than years (and no
  // --years-per-step) is a TArgumentError saying so; without it, that gives no years.
  // Throws TArgumentError for --generation-time auto, asked for, on a file without a
  // usable stage matrix; by default such a file falls back to G = 0 (see fallBack).
  static Threat Of(const std::string& file, const TModelResults& results,
                   const TRangeSettings& settings, bool required);

  // The first year (labelled by `labels` from `startYear`) whose category is at least
  // `level`; false when none is.
  static bool FirstYear(const Threat& threat, TThreatTools::TCategory level,
                        const TYearLabels& labels, long startYear, long& year);

  // Says so in `notes` when the default generation time (the first stage matrix's) could
  // not be had, and the windows fell back to fixed years.
  static void NoteFallBack(const std::string& file, const TModelResults& results,
                           const TRangeSettings& settings, std::ostream& notes);
  // One row a time step (the threat table's producer), then NoteFallBack.
  static void ThreatRows(const TTableInput& input, TRowSink& sink);
};

}  // namespace ternwick
