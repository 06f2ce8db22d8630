#pragma once

#include <iosfwd>
#include <string>

#include "model/TModelResults.h"
#include "model/TPatches.h"
#include "tables/TMetricTables.h"
#include "tables/TRangeTables.h"

namespace ternwick {

// What a picture of one model file asks for: the file, the picture (SVG) and the view
// (HTML) to write (either may be empty), the title (empty: "Range dynamics of" and the
// file's name) and whether the line of settings goes under it. The labels name the
// files in messages: the command line's options or the packages' arguments.
struct TPictureRequest {
  std::string file;
  std::string svgFile;
  std::string htmlFile;
  std::string title;
  bool noSubtitle = false;
  bool overwrite = false;  // an existing file that holds a model may be replaced
  std::string svgLabel = "--svg";
  std::string htmlLabel = "--html";
};

// The picture (SVG) and the interactive view (HTML) of one model file, each written
// whole through a temporary file renamed into place: a failed run never leaves half a
// file, and nothing but a regular file is ever replaced. TernwickRange and the R and
// Python packages write the same bytes through it.
class TRangePictures {
 public:
  // Refuses, before anything is read or written, a picture that would overwrite the
  // model file, two pictures that name one file, a picture file that exists and is not
  // a regular file, and, unless request.overwrite, one that holds a model file (see
  // TAtomicFile::Guard). Throws TArgumentError or TFileError.
  static void Check(const TPictureRequest& request);

  // The threat table (TRangeTable::kThreat) of the file that `patches` and `results` were
  // loaded from, as the pictures draw it: without rows when its time steps are not in
  // years (and no years per step are given) or it holds no results. Throws as the table
  // does otherwise (--generation-time auto on a file without a stage matrix).
  static TTable ThreatTable(const std::string& file, const TPatches* patches,
                            const TModelResults& results, const TRangeSettings& settings);

  // Draws the range's movement as an SVG picture into request.svgFile, its years banded
  // by the categories of `threat` (the file's threat table; none without rows).
  static void WritePicture(const TPatches* patches, const TModelResults& results,
                           const TRangeMetrics& metrics, const TTable& threat,
                           const TRangeSettings& settings, const TPictureRequest& request);

  // Writes the interactive view of the range, year by year, into request.htmlFile, with
  // the categories of `threat` as WritePicture.
  static void WriteView(const TPatches* patches, const TModelResults& results,
                        const TRangeMetrics& metrics, const TTable& threat,
                        const TRangeSettings& settings, const TPictureRequest& request);

  // Checks `request`, reads and measures its file with `settings`, and writes the
  // picture and the view it asks for. Notes (no results, a long window) go to `notes`.
  // Throws as Check and as the reading does.
  static void Write(const TRangeSettings& settings, const TPictureRequest& request,
                    std::ostream& notes);
};

}  // namespace ternwick
