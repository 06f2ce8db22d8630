/*
 * Makes the SVG picture and the HTML view of one model file. Write checks the target paths, loads
 * and measures the model once, and hands the same patches, metrics and threat table to
 * WritePicture and WriteView, so both show the same numbers. Each of these fills a plain
 * structure, has it turned into text and writes that text in one go. Years pass through in the
 * reader's own numbering, which the lookups in patches and series need, and become calendar years
 * only as the last step before drawing.
 */
#include "pictures/TRangePictures.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "analysis/TCentroidTools.h"
#include "geometry/TPointTools.h"
#include "model/TError.h"
#include "model/TNumberTools.h"
#include "pictures/TRangeHtml.h"
#include "pictures/TRangeSvg.h"
#include "tables/TTableCatalog.h"
#include "tables/TYearLabels.h"
#include "writer/TAtomicFile.h"

namespace ternwick {

namespace {

// Writes `text` to the picture file `path`, whole or not at all.
void WriteWhole(const std::string& picture, const std::string& text) {
  TAtomicFile::Write(picture, text, "picture " + picture);
}

// The corners of the convex polygon around the patches occupied in `year`; `threshold` is the
// population above which a patch counts as occupied.
std::vector<TPoint> Hull(const TPatches* patches, long year, double threshold) {
  return TPointTools::FindConvexHull(TCentroidTools::GetOccupiedPoints(patches, year, threshold));
}

// The settings behind a picture, as one line of its subtitle.
std::string PictureSettings(const TRangeSettings& s) {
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
  const char* id;
  std::string label;
  const char* colour;
  const TCentroids* series;
};

// The order counts: where two paths run through the same points, the picture draws only the
// earlier one and names the later one in its legend entry. The entries point into `m` without
// owning the series, so `m` must outlive the list.
std::vector<DrawnSeries> DrawnPaths(const TRangeMetrics& m, const TRangeSettings& settings) {
  const std::string axis = settings.axis == Axis::X ? "x" : "y";
  return {
      {"path-weighted", "weighted centroid", "#D55E00", m.weighted.get()},
      {"path-low", "low edge (smallest " + axis + ")", "#0072B2", m.low.get()},
      {"path-high", "high edge (largest " + axis + ")", "#CC79A7", m.high.get()},
  };
}

// The title of the picture and the view: --title, else from the model file's name
// without its folder.
std::string RangeTitle(const TPictureRequest& request) {
  if (!request.title.empty()) return request.title;
  const std::string& file = request.file;
  const size_t slash = file.find_last_of('/');
  // "runs/a.mp" gives "Range dynamics of a.mp"; a name without a slash is taken whole.
  return "Range dynamics of " + (slash == std::string::npos ? file : file.substr(slash + 1));
}

// The red-list category of each of `years`, as the reader keeps them, from the threat
// table's `category` by time step: 0 none, 1 VU, 2 EN, 3 CR, -1 where not judged. Empty
// when the table has no rows.
std::vector<int> ThreatLevels(const TTable& threat, const std::vector<long>& years,
                              const TRangeSettings& settings) {
  std::vector<int> levels;
  if (threat.rows == 0) return levels;
  const TTable::Column* steps = nullptr;
  const TTable::Column* categories = nullptr;
  for (const TTable::Column& column : threat.columns) {
    if (column.name == "time_step") steps = &column;
    if (column.name == "category") categories = &column;
  }
  // Without both columns no year can be matched to a category, and the empty result means no band.
  if (steps == nullptr || categories == nullptr) return levels;
  std::map<long, int> byStep;
  const std::vector<std::string>& names = TTableCatalog::CategoryLevels();
  for (size_t r = 0; r < threat.rows; ++r) {
    // The code is an index into the column's own levels. Going through the level's text to its
    // position in CategoryLevels() keeps the result independent of the order in which the column
    // lists them. A negative code, or a text not found there, gives -1.
    const int32_t code = categories->codes[r];
    const auto name = code < 0 ? names.end()
                               : std::find(names.begin(), names.end(),
                                           categories->levels[static_cast<size_t>(code)]);
    byStep[static_cast<long>(steps->wholes[r])] =
        name == names.end() ? -1 : static_cast<int>(name - names.begin());
  }
  for (const long year : years) {
    // Time steps count from 1 at the start year: with startYear 2000, the year 2000 is step 1 and
    // 2004 is step 5. `years` must therefore still be in the reader's numbering here.
    const auto found = byStep.find(year - settings.startYear + 1);
    // A year without a row gets -1 instead of being skipped, so that levels[i] always belongs to
    // years[i].
    levels.push_back(found == byStep.end() ? -1 : found->second);
  }
  return levels;
}

// Each of `years`, kept by the reader, as its calendar year.
void Relabel(const TYearLabels& labels, std::vector<long>& years) {
  // Works in place and must run once per list: a second pass would take calendar years for the
  // reader's.
  for (long& year : years) year = labels.Year(year);
}

// The same file, or for files that do not exist yet the same path once made absolute,
// with "." and ".." and symbolic links resolved as far as the path exists.
bool SamePath(const std::string& a, const std::string& b) {
  if (a == b || TAtomicFile::SameFile(a, b)) return true;
  std::error_code failed;
  const std::filesystem::path first = std::filesystem::weakly_canonical(a, failed);
  // The error code keeps a failed resolution from throwing; paths that cannot be resolved count as
  // different.
  if (failed) return false;
  const std::filesystem::path second = std::filesystem::weakly_canonical(b, failed);
  return !failed && first == second;
}

}  // namespace

void TRangePictures::Check(const TPictureRequest& request) {
  // This refusal and the next two hold even with request.overwrite, which only reaches the Guard
  // call below.
  if (!request.svgFile.empty() && TAtomicFile::SameFile(request.svgFile, request.file)) {
    throw TArgumentError(request.svgLabel + " " + request.svgFile + " is the model file " +
                         request.file + ": the picture would overwrite it");
  }
  if (!request.htmlFile.empty() && TAtomicFile::SameFile(request.htmlFile, request.file)) {
    throw TArgumentError(request.htmlLabel + " " + request.htmlFile + " is the model file " +
                         request.file + ": the view would overwrite it");
  }
  if (!request.svgFile.empty() && !request.htmlFile.empty() &&
      SamePath(request.svgFile, request.htmlFile)) {
    throw TArgumentError(request.svgLabel + " and " + request.htmlLabel + " name the same file " +
                         request.htmlFile + ": one would overwrite the other");
  }
  // Both paths are tested before either file is written, so a bad HTML path also stops the SVG. An
  // empty path means that this output is not wanted.
  for (const std::string* picture : {&request.svgFile, &request.htmlFile}) {
    if (picture->empty()) continue;
    TAtomicFile::Target(*picture, "picture " + *picture);
    TAtomicFile::Guard(*picture, "picture " + *picture, {request.file}, request.overwrite);
  }
}

void TRangePictures::Write(const TRangeSettings& settings, const TPictureRequest& request,
                           std::ostream& notes) {
  // Comes first so that a bad path is reported before the model is read and measured.
  Check(request);
  TModelResults results;
  TLoadRequest load{request.file};
  // WriteView takes each patch's standard deviation from its statistics, so they are asked for
  // here.
  load.withStatistics = true;
  // Owns the patches until the end of the function; the calls below only borrow the pointer.
  const std::unique_ptr<TPatches> patches = TRangeTables::Load(load, settings, notes, &results);
  const TRangeMetrics metrics =
      TMetricTables::Measure(patches.get(), settings, request.file, notes, &results);
  // Made once for both outputs, so that the picture and the view show the same categories.
  const TTable threat = ThreatTable(request.file, patches.get(), results, settings);
  if (!request.svgFile.empty()) {
    WritePicture(patches.get(), results, metrics, threat, settings, request);
  }
  if (!request.htmlFile.empty()) {
    WriteView(patches.get(), results, metrics, threat, settings, request);
  }
}

TTable TRangePictures::ThreatTable(const std::string& file, const TPatches* patches,
                                   const TModelResults& results, const TRangeSettings& settings) {
  std::ostringstream quiet;  // the table's own notes are the threat table's, not a picture's
  // Without results or a length in years for a time step nothing can be judged. The table then has
  // its columns but no rows, which ThreatLevels turns into an empty list and the drawing into no
  // band.
  if (results.total.mean.empty() || TYearLabels::StepYears(results, settings) <= 0) {
    TTable::Builder none(TRangeTables::ColumnsOf(TRangeTable::kThreat, settings));
    return none.Take();
  }
  return TRangeTables::Table(file, TRangeTable::kThreat, patches, results, settings, quiet);
}

void TRangePictures::WritePicture(const TPatches* patches, const TModelResults& results,
                                  const TRangeMetrics& m, const TTable& threat,
                                  const TRangeSettings& settings, const TPictureRequest& request) {
  TRangeSvg::Picture picture;
  picture.title = RangeTitle(request);
  picture.yUp = settings.yUp;
  // With an empty text the picture leaves the settings line out.
  picture.settings = request.noSubtitle ? std::string() : PictureSettings(settings);
  picture.unit = settings.scaled ? settings.UnitName() : "map units";
  for (const TPatch* patch : patches->GetPatchList()) {
    picture.patches.emplace_back(patch->GetX(), patch->GetY());
  }
  picture.years = TCentroidTools::MakeYearList(patches);
  picture.area = TCentroidTools::GetMCPAreas(patches, settings.occupiedAbove);
  for (const long year : picture.years) {
    picture.total.push_back(TCentroidTools::SumPopulations(patches, year));
  }
  // A model without results has no years: the polygons and the occupied patches stay empty, and
  // the picture shows the map alone.
  if (!picture.years.empty()) {
    picture.firstYear = picture.years.front();
    picture.lastYear = picture.years.back();
    for (const TPatch* patch : patches->GetPatchList()) {
      // Both lists grow together, because the drawing reads the point and the population of a
      // circle at the same index.
      if (patch->IsOccupied(picture.lastYear, settings.occupiedAbove)) {
        picture.occupied.push_back(*patch->GetPoint());
        picture.occupiedPopulation.push_back(patch->GetYear(picture.lastYear));
      }
    }
    picture.hullFirst = Hull(patches, picture.firstYear, settings.occupiedAbove);
    picture.hullLast = Hull(patches, picture.lastYear, settings.occupiedAbove);
  }
  for (const DrawnSeries& path : DrawnPaths(m, settings)) {
    TRangeSvg::Path drawn{path.id, path.label, path.colour, {}, {}};
    // Goes through the series' own years, which may be fewer than picture.years as smoothing can
    // leave out some at the ends. Each point therefore carries its year in drawn.years.
    for (const long year : path.series->GetYearList()) {
      const TPoint* point = path.series->FindCoords(year);
      drawn.years.push_back(year);
      drawn.points.emplace_back(point->X(), point->Y());
    }
    picture.paths.push_back(std::move(drawn));
  }
  picture.risk = TRiskPanels::Of(results, settings.startYear);
  // Must come before Relabel, since the time steps are worked out from the reader's years.
  picture.threat = ThreatLevels(threat, picture.years, settings);
  // Drawn under their calendar years, once every lookup by the reader's years is done.
  const TYearLabels labels = TYearLabels::Of(request.file, results, settings);
  Relabel(labels, picture.years);
  Relabel(labels, picture.risk.crossingYears);
  // The paths are relabelled along with firstYear and lastYear because the tint of a path's line
  // depends on the distance of its year from firstYear; mixed numberings would give wrong shades.
  for (TRangeSvg::Path& path : picture.paths) Relabel(labels, path.years);
  // firstYear and lastYear are copies, so relabelling picture.years does not reach them.
  if (!picture.years.empty()) {
    picture.firstYear = labels.Year(picture.firstYear);
    picture.lastYear = labels.Year(picture.lastYear);
  }

  WriteWhole(request.svgFile, TRangeSvg::Draw(picture));
}

void TRangePictures::WriteView(const TPatches* patches, const TModelResults& results,
                               const TRangeMetrics& m, const TTable& threat,
                               const TRangeSettings& settings, const TPictureRequest& request) {
  TRangeHtml::View view;
  view.title = RangeTitle(request);
  view.file = request.file;
  view.settings = request.noSubtitle ? std::string() : PictureSettings(settings);
  view.unit = settings.scaled ? settings.UnitName() : "map units";
  view.yUp = settings.yUp;
  view.occupiedAbove = settings.occupiedAbove;
  view.years = TCentroidTools::MakeYearList(patches);
  // One list serves the names, the points and the yearly values, so patch p is the same patch in
  // all of them.
  const std::vector<const TPatch*> list = patches->GetPatchList();
  for (const TPatch* patch : list) {
    view.names.push_back(patch->GetName());
    view.patches.push_back(*patch->GetPoint());
  }
  // Marks a missing value; it reaches the page as null.
  const double none = std::nan("");
  bool anySd = false;
  // The order of the loops sets the layout of populations and sd: with 3 patches, patch 1 in the
  // year at index 2 is at 2 * 3 + 1 = 7.
  for (const long year : view.years) {
    for (const TPatch* patch : list) {
      // A null pointer means no value for that year, which is kept apart from a population of 0.
      const double* population = patch->FindYear(year);
      view.populations.push_back(population ? *population : none);
      const double sd = patch->GetStatistics(year).sd;
      anySd = anySd || std::isfinite(sd);
      view.sd.push_back(sd);
    }
    view.hulls.push_back(Hull(patches, year, settings.occupiedAbove));
    view.total.push_back(TCentroidTools::SumPopulations(patches, year));
  }
  // If no value is finite the whole list goes, since an empty sd tells the page that there are
  // none; a single finite one keeps the full list and its positions.
  if (!anySd) view.sd.clear();
  view.area = TCentroidTools::GetMCPAreas(patches, settings.occupiedAbove);
  view.threat = ThreatLevels(threat, view.years, settings);
  for (const DrawnSeries& path : DrawnPaths(m, settings)) {
    TRangeHtml::Path drawn{path.label, path.colour, {}};
    // Unlike WritePicture, this goes through the view's years and fills gaps with NaN points. The
    // path has no list of years of its own, so its points must match view.years by index.
    for (const long year : view.years) {
      const TPoint* point = path.series->FindCoords(year);
      drawn.points.push_back(point ? *point : TPoint(none, none));
    }
    view.paths.push_back(std::move(drawn));
  }
  view.risk = TRiskPanels::Of(results, settings.startYear);
  const TYearLabels labels = TYearLabels::Of(request.file, results, settings);
  // Only now are the lookups by the reader's years done: FindYear, FindCoords, the hulls and
  // ThreatLevels all needed the old numbering. The years of the risk panel change with them, so
  // that the page shows one calendar throughout.
  Relabel(labels, view.years);
  Relabel(labels, view.risk.crossingYears);
  WriteWhole(request.htmlFile, TRangeHtml::Write(view));
}

}  // namespace ternwick
