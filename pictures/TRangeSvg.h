#pragma once

#include <string>
#include <vector>

#include "model/TPoint.h"
#include "pictures/TRiskPanels.h"

namespace ternwick {

// Draws how a population's range moved as a self-contained SVG picture: a map panel
// (every patch, the patches occupied in the last year by population with a size key,
// the minimum convex polygons of the first and last year, the paths of the centroids
// coloured from their first year to their last, with an arrowhead at the end) and two
// stacked panels of total population and polygon area over the years. Year labels are
// placed where they overlap nothing else that is labelled; a label with no free place
// is left out (the legend gives the years). A run with results adds the risk curve and
// the time to quasi-extinction on the right. Colours are the Okabe-Ito palette, which
// colour-blind readers tell apart. Holds only what it is given.
class TRangeSvg {
 public:
  using Point = TPoint;

  struct Path {
    std::string id;     // element id, e.g. "path-weighted"
    std::string label;  // legend text
    std::string colour;
    std::vector<long> years;
    std::vector<Point> points;  // one per year; NaN coordinates break the path
  };

  struct Picture {
    std::string title;
    std::string settings;            // the settings used, for the subtitle; empty: none
    bool yUp = false;                // map y grows upward instead of downward
    std::string unit = "map units";  // of the coordinates
    std::vector<Point> patches;
    std::vector<Point> occupied;             // occupied in the last year
    std::vector<double> occupiedPopulation;  // their populations
    long firstYear = 0;
    long lastYear = 0;
    std::vector<Point> hullFirst;
    std::vector<Point> hullLast;
    std::vector<Path> paths;
    std::vector<long> years;
    std::vector<double> total;
    std::vector<double> area;
    // The red-list category of each of `years` (-1 not judged, 0 none, 1 VU, 2 EN,
    // 3 CR), drawn as a band under the total; empty: no band.
    std::vector<int> threat;
    // The risk of decline, when the file holds its results: with either panel, the
    // picture gains a column on the right.
    TRiskPanels risk;
  };

  // The colours of the red-list categories none, VU, EN and CR, in the usual palette.
  static const char* ThreatColour(int level);

  // The SVG document for `picture`. Non-finite values are left out of the drawing.
  static std::string Draw(const Picture& picture);
};

}  // namespace ternwick
