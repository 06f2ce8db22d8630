/*
 * Gathers what the picture and the interactive view of one model file show, and hands it to
 * TRangeSvg or TRangeHtml, whose text is then written to disk. WritePicture reduces the map to a
 * first and a last year with curves in between, while WriteView keeps a value for every patch in
 * every year. Both take title, settings line, hulls, centroid paths and threat levels from the
 * same helpers, so the two outputs agree. Lists that belong together are matched by index, so
 * their filling order matters.
 */
#include "app/TRangePictureFiles.h"

#include <cmath>
#include <memory>
#include <stdexcept>

#include "analysis/TCentroidTools.h"
#include "geometry/TPointTools.h"
#include "model/TError.h"
#include "model/TNumberTools.h"
#include "pictures/TRangeHtml.h"
#include "pictures/TRangeSvg.h"
#include "tables/TThreatTables.h"
#include "writer/TAtomicFile.h"

namespace ternwick {

namespace {

// Writes `text` to the picture file `path`, whole or not at all.
void WriteWhole(const std::string& picture, const std::string& text) {
  TAtomicFile::Write(picture, text, "picture " + picture);
}

// Convex hull of the patches that count as occupied in `year`. The callers pass the same threshold
// here as for the MCP areas, so outline and area describe the same patches.
std::vector<TPoint> Hull(const TPatches* patches, long year, double threshold) {
  return TPointTools::FindConvexHull(TCentroidTools::GetOccupiedPoints(patches, year, threshold));
}

// The settings behind a picture, as one line of its subtitle.
std::string PictureSettings(const TRangeOptions& options) {
  const TRangeSettings& s = options.settings;
  // The proportion is stored as a fraction, so 0.025 is shown as "2.5%".
  std::string text = "Edges: " + TNumberTools::ShortestToString(s.proportion * 100) +
                     "% of the population at each end of " + (s.axis == Axis::X ? "x" : "y") +
                     " \u00b7 smoothing: " + s.smooth + " \u00b7 occupied: population above " +
                     TNumberTools::ShortestToString(s.occupiedAbove);
  if (s.clean) text += " \u00b7 cleaned: runs of " + std::to_string(s.cleanRun) + " years";
  text += " \u00b7 units: " +
          (s.scaled ? std::string(s.UnitName()) + " (a map unit is " +
                          TNumberTools::ShortestToString(s.cellSize) + " " + s.UnitName() + ")"
                    : std::string("map units")) +
          " \u00b7 y " + (s.yUp ? "up" : "down");
  return text;
}

// The centroid series that the picture and the view draw, with their names and colours
// (the Okabe-Ito palette).
struct DrawnSeries {
  // The id becomes the SVG group's id and is not passed to the view. `series` is borrowed from the
  // metrics, which must outlive the list.
  const char* id;
  std::string label;
  const char* colour;
  const TCentroids* series;
};

// The order counts: the SVG draws the paths in turn, so a later one covers an earlier one where
// they cross, and its legend follows the same order.
std::vector<DrawnSeries> DrawnPaths(const TRangeMetrics& m, const TRangeOptions& options) {
  const std::string axis = options.settings.axis == Axis::X ? "x" : "y";
  return {
      {"path-weighted", "weighted centroid", "#D55E00", m.weighted.get()},
      {"path-low", "low edge (smallest " + axis + ")", "#0072B2", m.low.get()},
      {"path-high", "high edge (largest " + axis + ")", "#CC79A7", m.high.get()},
  };
}

// The title of the picture and the view: --title, else from the model file's name
// without its folder.
std::string RangeTitle(const TRangeOptions& options) {
  if (!options.title.empty()) return options.title;
  const std::string& file = options.file;
  // Without a slash the whole name is used: "runs/north.txt" and "north.txt" both give "Range
  // dynamics of north.txt".
  const size_t slash = file.find_last_of('/');
  return "Range dynamics of " + (slash == std::string::npos ? file : file.substr(slash + 1));
}

// The red-list category of each of `years` (-1 where not judged); empty when the file's
// time steps are not in years (and no --years-per-step) or it holds no results.
std::vector<int> ThreatLevels(const TModelResults& results, const std::vector<long>& years,
                              const TRangeOptions& options) {
  const TThreatTables::Threat threat =
      TThreatTables::Of(options.file, results, options.settings, false);
  std::vector<int> levels;
  if (threat.years.empty()) return levels;
  for (const long year : years) {
    // Categories are stored by the number of years since startYear: with a start of 2000, the year
    // 2003 reads entry 3. A year before the start or past the end gets -1, so the result keeps one
    // entry for each of `years`.
    const long t = year - options.settings.startYear;
    levels.push_back(t >= 0 && t < static_cast<long>(threat.years.size())
                         ? static_cast<int>(threat.years[static_cast<size_t>(t)].category)
                         : -1);
  }
  return levels;
}

}  // namespace

// The curves cover all years, but the occupied circles show only the last year and the hulls only
// the first and last. A model without years leaves those parts unfilled, and the picture is still
// written.
void TRangePictureFiles::WritePicture(const TPatches* patches, const TModelResults& results,
                                      const TRangeMetrics& m, const TRangeOptions& options) {
  TRangeSvg::Picture picture;
  picture.title = RangeTitle(options);
  picture.yUp = options.settings.yUp;
  picture.settings = options.noSubtitle ? std::string() : PictureSettings(options);
  picture.unit = options.settings.scaled ? options.settings.UnitName() : "map units";
  for (const TPatch* patch : patches->GetPatchList()) {
    picture.patches.emplace_back(patch->GetX(), patch->GetY());
  }
  picture.years = TCentroidTools::MakeYearList(patches);
  picture.area = TCentroidTools::GetMCPAreas(patches, options.settings.occupiedAbove);
  // The drawing pairs totals with `years` by index, so there must be one value per year in this
  // order.
  for (const long year : picture.years) {
    picture.total.push_back(TCentroidTools::SumPopulations(patches, year));
  }
  if (!picture.years.empty()) {
    picture.firstYear = picture.years.front();
    picture.lastYear = picture.years.back();
    for (const TPatch* patch : patches->GetPatchList()) {
      if (patch->IsOccupied(picture.lastYear, options.settings.occupiedAbove)) {
        // The two lists grow together: the drawing takes the radius of occupied[i] from
        // occupiedPopulation[i].
        picture.occupied.push_back(*patch->GetPoint());
        picture.occupiedPopulation.push_back(patch->GetYear(picture.lastYear));
      }
    }
    picture.hullFirst = Hull(patches, picture.firstYear, options.settings.occupiedAbove);
    picture.hullLast = Hull(patches, picture.lastYear, options.settings.occupiedAbove);
  }
  for (const DrawnSeries& path : DrawnPaths(m, options)) {
    TRangeSvg::Path drawn{path.id, path.label, path.colour, {}, {}};
    // These are the series' own years, so each is looked up without a null test; the view asks for
    // the model's years and has to test.
    for (const long year : path.series->GetYearList()) {
      const TPoint* point = path.series->FindCoords(year);
      drawn.years.push_back(year);
      drawn.points.emplace_back(point->X(), point->Y());
    }
    picture.paths.push_back(std::move(drawn));
  }
  picture.risk = TRiskPanels::Of(results, options.settings.startYear);
  picture.threat = ThreatLevels(results, picture.years, options);

  WriteWhole(options.svgFile, TRangeSvg::Draw(picture));
}

void TRangePictureFiles::WriteView(const TPatches* patches, const TModelResults& results,
                                   const TRangeMetrics& m, const TRangeOptions& options) {
  TRangeHtml::View view;
  view.title = RangeTitle(options);
  view.file = options.file;
  view.settings = options.noSubtitle ? std::string() : PictureSettings(options);
  view.unit = options.settings.scaled ? options.settings.UnitName() : "map units";
  view.yUp = options.settings.yUp;
  view.occupiedAbove = options.settings.occupiedAbove;
  view.years = TCentroidTools::MakeYearList(patches);
  const std::vector<const TPatch*> list = patches->GetPatchList();
  for (const TPatch* patch : list) {
    view.names.push_back(patch->GetName());
    view.patches.push_back(*patch->GetPoint());
  }
  const double none = std::nan("");
  bool anySd = false;
  for (const long year : view.years) {
    // Years form the outer loop, so populations and sd are flat tables with one row of patches per
    // year: with 3 patches, patch 1 of year 2 (both counted from zero) is at 2 * 3 + 1 = 7.
    for (const TPatch* patch : list) {
      const double* population = patch->FindYear(year);
      view.populations.push_back(population ? *population : none);
      const double sd = patch->GetStatistics(year).sd;
      anySd = anySd || std::isfinite(sd);
      view.sd.push_back(sd);
    }
    view.hulls.push_back(Hull(patches, year, options.settings.occupiedAbove));
    view.total.push_back(TCentroidTools::SumPopulations(patches, year));
  }
  // Without a single finite deviation the whole table is dropped; one finite value keeps all of
  // it, gaps included.
  if (!anySd) view.sd.clear();
  view.area = TCentroidTools::GetMCPAreas(patches, options.settings.occupiedAbove);
  view.threat = ThreatLevels(results, view.years, options);
  for (const DrawnSeries& path : DrawnPaths(m, options)) {
    TRangeHtml::Path drawn{path.label, path.colour, {}};
    // Walks the view's years, not the series' own, so points[i] belongs to years[i] in every path,
    // with a NaN point where the series has none.
    for (const long year : view.years) {
      const TPoint* point = path.series->FindCoords(year);
      drawn.points.push_back(point ? *point : TPoint(none, none));
    }
    view.paths.push_back(std::move(drawn));
  }
  view.risk = TRiskPanels::Of(results, options.settings.startYear);
  WriteWhole(options.htmlFile, TRangeHtml::Write(view));
}

}  // namespace ternwick
