#pragma once

#include <string>

#include "app/TRangeOptions.h"
#include "model/TModelResults.h"
#include "model/TPatches.h"
#include "tables/TRangeTables.h"

namespace ternwick {

// The picture (--svg) and the interactive view (--html) of one model file, each written
// whole through a temporary file renamed into place: a failed run never leaves half a
// file, and nothing but a regular file is ever replaced.
class TRangePictureFiles {
 public:
  // Draws the range's movement as an SVG picture into options.svgFile.
  static void WritePicture(const TPatches* patches, const TModelResults& results,
                           const TRangeMetrics& metrics, const TRangeOptions& options);

  // Writes the interactive view of the range, year by year, into options.htmlFile.
  static void WriteView(const TPatches* patches, const TModelResults& results,
                        const TRangeMetrics& metrics, const TRangeOptions& options);
};

}  // namespace ternwick
