#pragma once

#include <string>
#include <vector>

#include "model/TPoint.h"
#include "pictures/TRiskPanels.h"

namespace ternwick {

// Writes the interactive view of a range over the years as one self-contained HTML
// page: no network, the script and the data inline. The page holds the map (occupied
// patches with circle area by population, the minimum convex polygon of the shown year
// and, dashed, of the first, the centroids and edges with their trails up to that year),
// a year slider with play and pause, a tooltip for the patch under the pointer (name,
// coordinates, population and sd), the two time panels with a cursor at the shown year,
// and the file name and settings. It draws on canvases, so that thousands of patches
// animate smoothly. The page offers `window.ternwickView` with `setYear(year)`,
// `year()`, `drawnPatches()` (the occupied patches drawn for the shown year) and
// `screenPoint(x, y)` (where a map point is drawn), for scripts and tests. Holds only
// what it is given.
class TRangeHtml {
 public:
  struct Path {
    std::string label;
    std::string colour;
    std::vector<TPoint> points;  // one a year of the view; NaN where there is none
  };

  struct View {
    std::string title;
    std::string file;
    std::string settings;
    std::string unit = "map units";
    bool yUp = false;
    double occupiedAbove = 0;  // a patch is drawn in a year when its population is above
    std::vector<long> years;
    std::vector<std::string> names;
    std::vector<TPoint> patches;
    // Year after year, every patch's population (NaN: none that year); sd the same way,
    // or empty when the file holds none.
    std::vector<double> populations;
    std::vector<double> sd;
    std::vector<std::vector<TPoint>> hulls;  // one a year
    std::vector<Path> paths;
    std::vector<double> total;
    std::vector<double> area;
    // The red-list category of each year as the picture has it (TRangeSvg::Picture);
    // empty: no band.
    std::vector<int> threat;
    // The risk of decline, as the picture draws it: with either panel, the page gains a
    // third canvas.
    TRiskPanels risk;
  };

  // The page for `view`. Texts are written as UTF-8 and cannot end the script they sit in.
  static std::string Write(const View& view);
};

}  // namespace ternwick
