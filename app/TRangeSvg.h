#pragma once

#include <string>
#include <vector>

#include "model/TPoint.h"

namespace ternwick {

// Draws how a population's range moved as a self-contained SVG picture: a map panel
// (every patch, the patches occupied in the last year by population, the minimum
// convex polygons of the first and last year, the paths of the centroids) and a panel
// of total population and polygon area over the years. Holds only what it is given.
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
  };

  // The SVG document for `picture`. Non-finite values are left out of the drawing.
  static std::string Draw(const Picture& picture);
};

}  // namespace ternwick
