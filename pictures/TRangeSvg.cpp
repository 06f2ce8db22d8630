#include "pictures/TRangeSvg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "model/TNumberTools.h"
#include "model/TTextTools.h"

namespace ternwick {

namespace {

constexpr double kWidth = 1160;
constexpr double kHeight = 760;

struct Box {
  double left, top, width, height;
  double Right() const { return left + width; }
  double Bottom() const { return top + height; }
};

const Box kMap = {80, 100, 560, 480};
// The two time panels share the year axis: total population above, polygon area below.
const Box kTotal = {790, 100, 300, 220};
const Box kArea = {790, 380, 300, 200};
// The risk column, right of the time panels: the risk curve above, the time to
// quasi-extinction below.
const Box kRisk = {1190, 100, 260, 200};
const Box kCrossing = {1190, 380, 260, 200};
constexpr double kRiskWidth = 1500;

// The Okabe-Ito palette.
// The Okabe-Ito palette; the paths bring their own colours from it.
const char kOrange[] = "#E69F00";
const char kGreen[] = "#009E73";
const char kBlue[] = "#0072B2";
const char kVermillion[] = "#D55E00";

std::string Xml(const std::string& text) {
  std::string escaped;
  for (const char c : TTextTools::ToUtf8(text)) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        // Control characters are not allowed in XML.
        escaped += (static_cast<unsigned char>(c) < 0x20 && c != '\t') ? '?' : c;
    }
  }
  return escaped;
}

// Coordinates in the picture, to a hundredth of a pixel.
std::string Num(double value) { return TNumberTools::FixedToString(value, 2); }

// A tick step of 1, 2 or 5 times a power of ten giving about `count` ticks.
double NiceStep(double range, int count, double smallest = 0) {
  if (!(range > 0) || !std::isfinite(range)) return 1;
  const double raw = range / count;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double norm = raw / magnitude;
  const double step = (norm < 1.5 ? 1 : norm < 3 ? 2 : norm < 7 ? 5 : 10) * magnitude;
  return std::max(step, smallest);
}

// Multiples of `step` from `low` to `high`; none when the range cannot be ticked.
std::vector<double> Ticks(double low, double high, double step) {
  std::vector<double> ticks;
  if (!std::isfinite(low) || !std::isfinite(high) || !(step > 0)) return ticks;
  const double first = std::ceil(low / step);
  for (int k = 0; k < 100; ++k) {
    const double v = (first + k) * step;
    if (v > high) break;
    ticks.push_back(v);
  }
  return ticks;
}

// `digits` with a comma between each group of three: "1234567" -> "1,234,567".
std::string GroupThousands(const std::string& digits) {
  const size_t sign = !digits.empty() && digits[0] == '-' ? 1 : 0;
  const size_t point = std::min(digits.find('.'), digits.size());
  std::string grouped = digits.substr(0, sign);
  for (size_t i = sign; i < point; ++i) {
    if (i > sign && (point - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped + digits.substr(point);
}

// A tick's label with the decimals its step needs. Values from a million on are written
// in millions ("2.5M"), from ten thousand on with thousands separators ("12,500").
std::string TickLabel(double value, double step, double largest) {
  if (std::abs(value) < step / 1e6) value = 0.0;
  const bool millions = largest >= 1e6;
  if (millions) {
    value /= 1e6;
    step /= 1e6;
  }
  const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  const std::string text =
      TNumberTools::FixedToString(value, millions ? std::max(1, decimals) : decimals);
  if (millions) return text + "M";
  return largest >= 1e4 ? GroupThousands(text) : text;
}

// Ticks of a year axis: the first and last year, and the multiples of `step` between
// them that keep clear of both.
std::vector<double> YearTicks(double first, double last, double step) {
  std::vector<double> ticks = {first};
  for (const double v : Ticks(first, last, step)) {
    if (v - first >= step * 0.6 && last - v >= step * 0.6) ticks.push_back(v);
  }
  if (last > first) ticks.push_back(last);
  return ticks;
}

double Largest(const std::vector<double>& ticks) {
  double largest = 0;
  for (const double v : ticks) largest = std::max(largest, std::abs(v));
  return largest;
}

struct Range {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  void Add(double v) {
    if (!std::isfinite(v)) return;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  bool Empty() const { return low > high; }
  // Widens an empty or zero-width range so that it can be scaled; a range of zeros
  // runs from 0 to 1.
  void Settle(double fallbackLow, double fallbackHigh) {
    if (Empty()) {
      low = fallbackLow;
      high = fallbackHigh;
    } else if (low == 0 && high == 0) {
      high = 1;
    } else if (low == high) {
      const double pad = low == 0 ? 1 : std::abs(low) * 0.1;
      low -= pad;
      high += pad;
    }
  }
};

// Map coordinates to the map panel with one scale for both axes.
struct MapScale {
  double scale, xLow, yLow, xHigh, yHigh;
  bool yUp;
  double X(double x) const { return kMap.left + (x - xLow) * scale; }
  double Y(double y) const {
    return yUp ? kMap.Bottom() - (y - yLow) * scale : kMap.top + (y - yLow) * scale;
  }
};

void Text(std::string& svg, double x, double y, const std::string& text, const char* extra = "") {
  svg += "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" " + extra + ">" + Xml(text) + "</text>\n";
}

void Line(std::string& svg, double x1, double y1, double x2, double y2, const char* style) {
  svg += "<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" +
         Num(y2) + "\" " + style + "/>\n";
}

bool Finite(const TRangeSvg::Point& p) { return std::isfinite(p.X()) && std::isfinite(p.Y()); }

// The room a text takes, as the label placing reckons it: a generous average glyph
// width, so that real fonts fall inside.
Box TextBox(double x, double baseline, const std::string& text, double size, bool anchorEnd) {
  size_t glyphs = 0;
  for (const char c : TTextTools::ToUtf8(text))
    glyphs += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  const double width = 0.62 * size * static_cast<double>(glyphs);
  // From the ascent above the baseline to the descent below it, as browsers box a text.
  return {anchorEnd ? x - width : x, baseline - size, width, 1.3 * size};
}

bool Overlap(const Box& a, const Box& b) {
  return a.left < b.Right() && b.left < a.Right() && a.top < b.Bottom() && b.top < a.Bottom();
}

// Places labels one by one where they overlap no placed label and no obstacle and stay
// inside `bounds`; a label with no free place is left out.
class LabelPlacer {
 public:
  explicit LabelPlacer(const Box& bounds) : bounds_(bounds) {}

  void AddObstacle(const Box& box) { taken_.push_back(box); }

  // The text `text` near the point (x, y): the first free place of a ring of places
  // around it, nearer ones first. Appends the label to `svg` when placed.
  bool Place(std::string& svg, double x, double y, const std::string& text, const char* colour) {
    const double size = 11;
    static const double kPlaces[][2] = {{1, -1},   {1, 1},   {-1, -1}, {-1, 1},
                                        {0, -1.4}, {0, 1.6}, {1.4, 0}, {-1.4, 0}};
    for (const double distance : {7.0, 14.0, 24.0, 36.0, 52.0}) {
      for (const auto& place : kPlaces) {
        const double px = x + place[0] * distance;
        const double py = y + place[1] * distance + (place[1] > 0 ? size * 0.8 : 0);
        const bool end = place[0] < 0;
        const double ax = place[0] == 0 ? px - 0.31 * size * static_cast<double>(text.size()) : px;
        const Box box = TextBox(ax, py, text, size, end);
        if (box.left < bounds_.left || box.Right() > bounds_.Right() || box.top < bounds_.top ||
            box.Bottom() > bounds_.Bottom()) {
          continue;
        }
        bool free = true;
        for (const Box& other : taken_) free = free && !Overlap(box, other);
        if (!free) continue;
        taken_.push_back(box);
        svg += "<text class=\"label\" x=\"" + Num(end ? box.Right() : box.left) + "\" y=\"" +
               Num(py) + "\" font-size=\"11\" fill=\"" + colour + "\"" +
               (end ? " text-anchor=\"end\"" : "") + " stroke=\"white\" stroke-width=\"3\" " +
               "paint-order=\"stroke\">" + Xml(text) + "</text>\n";
        return true;
      }
    }
    return false;
  }

 private:
  Box bounds_;
  std::vector<Box> taken_;
};

// `colour` (#RRGGBB) mixed with white: share 0 is white, 1 the colour.
std::string Tint(const std::string& colour, double share) {
  auto channel = [&](size_t at) {
    const int value = std::stoi(colour.substr(at, 2), nullptr, 16);
    const int mixed = static_cast<int>(std::lround(255 - (255 - value) * share));
    const char* hex = "0123456789ABCDEF";
    return std::string{hex[mixed >> 4], hex[mixed & 15]};
  };
  return "#" + channel(1) + channel(3) + channel(5);
}

// The radius of a circle whose area stands for `population` when `largest` has 12.5.
double Radius(double population, double largest) {
  return 2.5 + 10 * std::sqrt(largest > 0 ? std::max(0.0, population) / largest : 0);
}

// Reference populations for the size key: the largest rounded down to one or two
// significant digits, and its half and tenth.
std::vector<double> KeyPopulations(double largest) {
  if (!(largest > 0) || !std::isfinite(largest)) return {};
  const double magnitude = std::pow(10.0, std::floor(std::log10(largest)));
  const double top = std::floor(largest / magnitude) * magnitude;
  std::vector<double> keys = {top};
  if (top / 2 >= magnitude / 10) keys.push_back(top / 2);
  if (top / 10 >= magnitude / 100) keys.push_back(top / 10);
  return keys;
}

std::string Population(double value) {
  if (value >= 1e6) return TNumberTools::ShortestToString(value / 1e6) + "M";
  if (value < 1) return TNumberTools::ShortestToString(value);
  const std::string whole = TNumberTools::FixedToString(value, 0);
  return value >= 1e4 ? GroupThousands(whole) : whole;
}

// The same points in the same order; NaN coordinates (breaks in a path) match NaN.
bool SamePoints(const std::vector<TRangeSvg::Point>& a, const std::vector<TRangeSvg::Point>& b) {
  if (a.size() != b.size()) return false;
  auto same = [](double u, double v) { return u == v || (std::isnan(u) && std::isnan(v)); };
  for (size_t i = 0; i < a.size(); ++i) {
    if (!same(a[i].X(), b[i].X()) || !same(a[i].Y(), b[i].Y())) return false;
  }
  return true;
}

// The first of `paths` that runs exactly where path `i` runs: `i` itself, unless an
// earlier path covers it. The map draws a covered path not at all and the legend names
// it in the entry of the path that covers it.
size_t CoveringPath(const std::vector<TRangeSvg::Path>& paths, size_t i) {
  for (size_t k = 0; k < i; ++k) {
    if (SamePoints(paths[k].points, paths[i].points)) return k;
  }
  return i;
}

// The map's scale: the patches' extent, padded by a twentieth on each side and centred,
// at one scale for x and y.
MapScale MapOf(const TRangeSvg::Picture& picture) {
  Range xs, ys;
  for (const auto& p : picture.patches) {
    if (Finite(p)) {
      xs.Add(p.X());
      ys.Add(p.Y());
    }
  }
  xs.Settle(0, 1);
  ys.Settle(0, 1);
  const double padX = (xs.high - xs.low) * 0.05;
  const double padY = (ys.high - ys.low) * 0.05;
  xs.low -= padX;
  xs.high += padX;
  ys.low -= padY;
  ys.high += padY;
  const double scale = std::min(kMap.width / (xs.high - xs.low), kMap.height / (ys.high - ys.low));
  // Centre the data; the visible range then runs over the whole panel.
  const double xLow = (xs.low + xs.high) / 2 - kMap.width / scale / 2;
  const double yLow = (ys.low + ys.high) / 2 - kMap.height / scale / 2;
  return MapScale{scale,      xLow, yLow, xLow + kMap.width / scale, yLow + kMap.height / scale,
                  picture.yUp};
}

// The map's frame and its axes in map units.
void DrawMapFrame(std::string& svg, const TRangeSvg::Picture& picture, const MapScale& map) {
  svg += "<g id=\"map-panel\">\n";
  svg += "<rect x=\"" + Num(kMap.left) + "\" y=\"" + Num(kMap.top) + "\" width=\"" +
         Num(kMap.width) + "\" height=\"" + Num(kMap.height) +
         "\" fill=\"#fbfbf8\" stroke=\"#444\"/>\n";
  svg += "<clipPath id=\"map-clip\"><rect x=\"" + Num(kMap.left) + "\" y=\"" + Num(kMap.top) +
         "\" width=\"" + Num(kMap.width) + "\" height=\"" + Num(kMap.height) + "\"/></clipPath>\n";

  // Axes in map units.
  svg += "<g id=\"map-axes\" font-size=\"11\" fill=\"#333\">\n";
  const double xStep = NiceStep(map.xHigh - map.xLow, 6);
  const std::vector<double> xTicks = Ticks(map.xLow, map.xHigh, xStep);
  for (const double v : xTicks) {
    const double x = map.X(v);
    Line(svg, x, kMap.Bottom(), x, kMap.Bottom() + 5, "stroke=\"#444\"");
    Text(svg, x, kMap.Bottom() + 18, TickLabel(v, xStep, Largest(xTicks)),
         "text-anchor=\"middle\"");
  }
  const double yStep = NiceStep(map.yHigh - map.yLow, 6);
  const std::vector<double> yTicks = Ticks(map.yLow, map.yHigh, yStep);
  for (const double v : yTicks) {
    const double y = map.Y(v);
    Line(svg, kMap.left - 5, y, kMap.left, y, "stroke=\"#444\"");
    Text(svg, kMap.left - 8, y + 4, TickLabel(v, yStep, Largest(yTicks)), "text-anchor=\"end\"");
  }
  Text(svg, kMap.left + kMap.width / 2, kMap.Bottom() + 38, "x (" + picture.unit + ")",
       "text-anchor=\"middle\" font-size=\"12\"");
  const std::string yTitle = "y (" + picture.unit + (picture.yUp ? ", up)" : ", down)");
  svg += "<text transform=\"translate(" + Num(kMap.left - 55) + "," +
         Num(kMap.top + kMap.height / 2) +
         ") rotate(-90)\" text-anchor=\"middle\" font-size=\"12\">" + Xml(yTitle) + "</text>\n";
  svg += "</g>\n";
}

// Every patch as a dot, and the occupied ones as circles of their last population; the
// circles are obstacles to the year labels.
void DrawPatches(std::string& svg, const TRangeSvg::Picture& picture, const MapScale& map,
                 LabelPlacer& labels) {
  svg += "<g id=\"patches\" fill=\"#b0b0b0\">\n";
  for (const auto& p : picture.patches) {
    if (!Finite(p)) continue;
    svg += "<circle cx=\"" + Num(map.X(p.X())) + "\" cy=\"" + Num(map.Y(p.Y())) + "\" r=\"2\"/>\n";
  }
  svg += "</g>\n";

  double largest = 0;
  for (const double population : picture.occupiedPopulation) {
    if (std::isfinite(population)) largest = std::max(largest, population);
  }
  svg += std::string("<g id=\"occupied\" fill=\"") + kGreen +
         "\" fill-opacity=\"0.35\" stroke=\"#00664a\" stroke-width=\"0.6\">\n";
  for (size_t i = 0; i < picture.occupied.size(); ++i) {
    const auto& p = picture.occupied[i];
    const double population = picture.occupiedPopulation[i];
    if (!Finite(p) || !std::isfinite(population)) continue;
    const double r = Radius(population, largest);
    svg += "<circle cx=\"" + Num(map.X(p.X())) + "\" cy=\"" + Num(map.Y(p.Y())) + "\" r=\"" +
           Num(r) + "\"/>\n";
    labels.AddObstacle({map.X(p.X()) - r, map.Y(p.Y()) - r, 2 * r, 2 * r});
  }
  svg += "</g>\n";
}

// The minimum convex polygons of the first and the last year.
void DrawHulls(std::string& svg, const TRangeSvg::Picture& picture, const MapScale& map) {
  auto polygon = [&](const char* id, const std::vector<TRangeSvg::Point>& hull, const char* style) {
    std::string points;
    for (const auto& p : hull) {
      if (Finite(p)) points += Num(map.X(p.X())) + "," + Num(map.Y(p.Y())) + " ";
    }
    svg += std::string("<polygon id=\"") + id + "\" points=\"" + points + "\" fill=\"none\" " +
           style + "/>\n";
  };
  // The first year's polygon dashed and above the last one's, so that it shows even
  // where the two coincide.
  polygon("mcp-last", picture.hullLast,
          (std::string("stroke=\"") + kGreen + "\" stroke-width=\"2.5\"").c_str());
  polygon("mcp-first", picture.hullFirst,
          "stroke=\"#222\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\"");
}

// The end of a path on the map, where its year is written.
struct PathEnd {
  double x, y;
  long year;
  const std::string* colour;
};

// The centroids' paths; their ends go to `marks`.
void DrawPaths(std::string& svg, const TRangeSvg::Picture& picture, const MapScale& map,
               std::vector<PathEnd>& marks) {
  // Each path from a pale tint of its colour in its first year to the full colour in
  // its last, with an arrowhead at the end.
  long firstYear = picture.firstYear;
  long lastYear = picture.lastYear;
  const double span = std::max<double>(1, static_cast<double>(lastYear - firstYear));
  for (size_t drawn = 0; drawn < picture.paths.size(); ++drawn) {
    const TRangeSvg::Path& path = picture.paths[drawn];
    // A covered path is not drawn over its cover, whose colour the legend shows.
    if (CoveringPath(picture.paths, drawn) != drawn) continue;
    svg += "<g id=\"" + Xml(path.id) + "\" stroke-width=\"2.2\" stroke-linecap=\"round\">\n";
    size_t first = path.points.size();
    size_t last = path.points.size();
    size_t previous = path.points.size();
    for (size_t i = 0; i < path.points.size(); ++i) {
      const auto& p = path.points[i];
      if (!Finite(p)) {
        previous = path.points.size();
        continue;
      }
      if (first == path.points.size()) first = i;
      last = i;
      if (previous < path.points.size()) {
        const auto& q = path.points[previous];
        const double share = 0.25 + 0.75 * static_cast<double>(path.years[i] - firstYear) / span;
        Line(svg, map.X(q.X()), map.Y(q.Y()), map.X(p.X()), map.Y(p.Y()),
             ("stroke=\"" + Tint(path.colour, share) + "\"").c_str());
      }
      previous = i;
    }
    if (first < path.points.size()) {
      const double x0 = map.X(path.points[first].X());
      const double y0 = map.Y(path.points[first].Y());
      svg += "<circle cx=\"" + Num(x0) + "\" cy=\"" + Num(y0) +
             "\" r=\"3\" fill=\"white\" stroke=\"" + path.colour + "\" stroke-width=\"1.5\"/>\n";
      marks.push_back({x0, y0, path.years[first], &path.colour});
      const double x1 = map.X(path.points[last].X());
      const double y1 = map.Y(path.points[last].Y());
      // The arrowhead points along the last step; a path of one point gets a dot.
      size_t before = last;
      for (size_t k = last; k-- > first;) {
        if (Finite(path.points[k]) &&
            (map.X(path.points[k].X()) != x1 || map.Y(path.points[k].Y()) != y1)) {
          before = k;
          break;
        }
      }
      if (before != last) {
        const double dx = x1 - map.X(path.points[before].X());
        const double dy = y1 - map.Y(path.points[before].Y());
        const double length = std::hypot(dx, dy);
        const double ux = dx / length;
        const double uy = dy / length;
        const double bx = x1 - 9 * ux;
        const double by = y1 - 9 * uy;
        svg += "<polygon class=\"arrow\" points=\"" + Num(x1) + "," + Num(y1) + " " +
               Num(bx - 4.5 * uy) + "," + Num(by + 4.5 * ux) + " " + Num(bx + 4.5 * uy) + "," +
               Num(by - 4.5 * ux) + "\" fill=\"" + path.colour + "\" stroke=\"none\"/>\n";
      } else {
        svg += "<circle cx=\"" + Num(x1) + "\" cy=\"" + Num(y1) + "\" r=\"3.5\" fill=\"" +
               path.colour + "\"/>\n";
      }
      if (last != first) marks.push_back({x1, y1, path.years[last], &path.colour});
    }
    svg += "</g>\n";
  }
}

// The year labels of the paths' ends.
void DrawYearLabels(std::string& svg, const std::vector<PathEnd>& marks, LabelPlacer& labels) {
  // The year labels of the paths' ends, none over another nor over the ends' marks; a
  // year written once already at the same place is not written again.
  for (const PathEnd& mark : marks) labels.AddObstacle({mark.x - 5, mark.y - 5, 10, 10});
  svg += "<g id=\"year-labels\">\n";
  std::vector<PathEnd> written;
  for (const PathEnd& mark : marks) {
    bool again = false;
    for (const PathEnd& done : written) {
      again =
          again || (done.year == mark.year && std::hypot(done.x - mark.x, done.y - mark.y) < 12);
    }
    if (again) continue;
    if (labels.Place(svg, mark.x, mark.y, std::to_string(mark.year), mark.colour->c_str())) {
      written.push_back(mark);
    }
  }
  svg += "</g>\n";
}

void DrawMap(std::string& svg, const TRangeSvg::Picture& picture) {
  const MapScale map = MapOf(picture);
  DrawMapFrame(svg, picture, map);
  svg += "<g clip-path=\"url(#map-clip)\">\n";
  // Year labels keep off the occupied circles as well as off each other.
  LabelPlacer labels(kMap);
  DrawPatches(svg, picture, map, labels);
  DrawHulls(svg, picture, map);
  std::vector<PathEnd> marks;
  DrawPaths(svg, picture, map, marks);
  DrawYearLabels(svg, marks, labels);
  svg += "</g>\n</g>\n";
}

// One time panel: `values` over the years, with its own axis; the year axis is labelled
// only when `yearLabels`.
void DrawSeries(std::string& svg, const TRangeSvg::Picture& picture, const Box& box, const char* id,
                const std::vector<double>& values, const std::string& title, const char* colour,
                bool yearLabels) {
  Range years;
  for (const long year : picture.years) years.Add(static_cast<double>(year));
  years.Settle(0, 1);
  Range range;
  range.Add(0);
  for (const double v : values) range.Add(v);
  range.Settle(0, 1);
  range.high *= 1.05;
  auto X = [&](double year) {
    return box.left + (year - years.low) / (years.high - years.low) * box.width;
  };
  auto Y = [&](double v) {
    return box.Bottom() - (v - range.low) / (range.high - range.low) * box.height;
  };

  svg += std::string("<g id=\"") + id + "-panel\" font-size=\"11\" fill=\"#333\">\n";
  svg += "<rect x=\"" + Num(box.left) + "\" y=\"" + Num(box.top) + "\" width=\"" + Num(box.width) +
         "\" height=\"" + Num(box.height) + "\" fill=\"#fbfbf8\" stroke=\"#444\"/>\n";
  const double yearStep = NiceStep(years.high - years.low, 5, 1);
  for (const double v :
       picture.years.empty() ? std::vector<double>() : YearTicks(years.low, years.high, yearStep)) {
    Line(svg, X(v), box.Bottom(), X(v), box.Bottom() + 5, "stroke=\"#444\"");
    if (yearLabels) {
      Text(svg, X(v), box.Bottom() + 18, TNumberTools::FixedToString(v, 0),
           "text-anchor=\"middle\"");
    }
  }
  if (yearLabels) {
    Text(svg, box.left + box.width / 2, box.Bottom() + 36, "year",
         "text-anchor=\"middle\" font-size=\"12\"");
  }
  const double step = NiceStep(range.high - range.low, 4);
  const std::vector<double> ticks = Ticks(range.low, range.high, step);
  for (const double v : ticks) {
    Line(svg, box.left - 5, Y(v), box.left, Y(v), "stroke=\"#444\"");
    Line(svg, box.left, Y(v), box.Right(), Y(v), "stroke=\"#e4e4e0\"");
    Text(svg, box.left - 8, Y(v) + 4, TickLabel(v, step, Largest(ticks)), "text-anchor=\"end\"");
  }
  Text(svg, box.left, box.top - 8, title, "font-size=\"12\" font-weight=\"bold\"");
  std::string d;
  bool pen = false;
  for (size_t i = 0; i < values.size() && i < picture.years.size(); ++i) {
    if (!std::isfinite(values[i])) {
      pen = false;
      continue;
    }
    d += (pen ? "L" : "M") + Num(X(static_cast<double>(picture.years[i]))) + " " +
         Num(Y(values[i])) + " ";
    pen = true;
  }
  svg += std::string("<path id=\"series-") + id + "\" d=\"" + d + "\" fill=\"none\" stroke=\"" +
         colour + "\" stroke-width=\"2\"/>\n";
  svg += "</g>\n";
}

// One panel of shares of the replications (0 to 1) over `xs`, as steps: a share holds
// from its x to the next.
void DrawShares(std::string& svg, const Box& box, const char* id, const std::vector<double>& xs,
                const std::vector<double>& shares, const std::string& title,
                const std::string& xLabel, const char* colour) {
  Range range;
  for (const double x : xs) range.Add(x);
  range.Settle(0, 1);
  auto X = [&](double x) {
    return box.left + (x - range.low) / (range.high - range.low) * box.width;
  };
  auto Y = [&](double share) { return box.Bottom() - share * box.height; };
  svg += std::string("<g id=\"") + id + "-panel\" font-size=\"11\" fill=\"#333\">\n";
  svg += "<rect x=\"" + Num(box.left) + "\" y=\"" + Num(box.top) + "\" width=\"" + Num(box.width) +
         "\" height=\"" + Num(box.height) + "\" fill=\"#fbfbf8\" stroke=\"#444\"/>\n";
  const double step = NiceStep(range.high - range.low, 4);
  const std::vector<double> ticks = Ticks(range.low, range.high, step);
  for (const double v : ticks) {
    Line(svg, X(v), box.Bottom(), X(v), box.Bottom() + 5, "stroke=\"#444\"");
    Text(svg, X(v), box.Bottom() + 18, TickLabel(v, step, Largest(ticks)),
         "text-anchor=\"middle\"");
  }
  Text(svg, box.left + box.width / 2, box.Bottom() + 36, xLabel,
       "text-anchor=\"middle\" font-size=\"12\"");
  for (const double v : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    Line(svg, box.left - 5, Y(v), box.left, Y(v), "stroke=\"#444\"");
    Line(svg, box.left, Y(v), box.Right(), Y(v), "stroke=\"#e4e4e0\"");
    Text(svg, box.left - 8, Y(v) + 4, TNumberTools::FixedToString(v, 2), "text-anchor=\"end\"");
  }
  Text(svg, box.left, box.top - 8, title, "font-size=\"12\" font-weight=\"bold\"");
  svg += "<text transform=\"translate(" + Num(box.left - 40) + "," + Num(box.top + box.height / 2) +
         ") rotate(-90)\" text-anchor=\"middle\" font-size=\"12\">share of replications</text>\n";
  std::string d;
  bool pen = false;
  for (size_t i = 0; i < xs.size() && i < shares.size(); ++i) {
    if (!std::isfinite(xs[i]) || !std::isfinite(shares[i])) {
      pen = false;
      continue;
    }
    const double next = i + 1 < xs.size() && std::isfinite(xs[i + 1]) ? xs[i + 1] : xs[i];
    d += (pen ? "L" : "M") + Num(X(xs[i])) + " " + Num(Y(shares[i])) + " L" + Num(X(next)) + " " +
         Num(Y(shares[i])) + " ";
    pen = true;
  }
  svg += std::string("<path id=\"series-") + id + "\" d=\"" + d + "\" fill=\"none\" stroke=\"" +
         colour + "\" stroke-width=\"2\"/>\n";
  svg += "</g>\n";
}

bool HasRisk(const TRangeSvg::Picture& picture) {
  return picture.risk.HasCurve() || picture.risk.HasCrossings();
}

void DrawRisk(std::string& svg, const TRangeSvg::Picture& picture) {
  const TRiskPanels& risk = picture.risk;
  if (risk.HasCurve()) {
    DrawShares(svg, kRisk, "risk", risk.thresholds, risk.shares,
               "Risk of falling below a threshold", "threshold (individuals)", kVermillion);
  }
  if (risk.HasCrossings()) {
    std::vector<double> years(risk.crossingYears.begin(), risk.crossingYears.end());
    DrawShares(svg, kCrossing, "quasi-extinction", years, risk.crossingShares,
               "Quasi-extinction by year (below " +
                   TNumberTools::ShortestToString(risk.quasiExtinctionThreshold) + ")",
               "year", kVermillion);
  }
}

// The red-list category of each year as a band under the total panel, on its year axis,
// with a legend of the categories below it. Years not judged are left blank.
void DrawThreatBand(std::string& svg, const TRangeSvg::Picture& picture) {
  if (picture.threat.empty() || picture.years.empty()) return;
  Range years;
  for (const long year : picture.years) years.Add(static_cast<double>(year));
  years.Settle(0, 1);
  const Box& box = kTotal;
  auto X = [&](double year) {
    return box.left + (year - years.low) / (years.high - years.low) * box.width;
  };
  const double top = box.Bottom() + 8, height = 10;
  svg += "<g id=\"threat-band\" font-size=\"11\" fill=\"#333\">\n";
  // Each run of one category as one rectangle, from half a year before its first year to
  // half a year after its last, within the panel.
  const size_t count = std::min(picture.years.size(), picture.threat.size());
  for (size_t i = 0; i < count;) {
    size_t j = i;
    while (j + 1 < count && picture.threat[j + 1] == picture.threat[i]) ++j;
    if (picture.threat[i] >= 0) {
      const double from = std::max(box.left, X(static_cast<double>(picture.years[i]) - 0.5));
      const double to = std::min(box.Right(), X(static_cast<double>(picture.years[j]) + 0.5));
      svg += "<rect class=\"threat-" + std::to_string(picture.threat[i]) + "\" x=\"" + Num(from) +
             "\" y=\"" + Num(top) + "\" width=\"" + Num(std::max(0.5, to - from)) +
             "\" height=\"" + Num(height) + "\" fill=\"" + TRangeSvg::ThreatColour(picture.threat[i]) +
             "\"/>\n";
    }
    i = j + 1;
  }
  svg += "<rect x=\"" + Num(box.left) + "\" y=\"" + Num(top) + "\" width=\"" + Num(box.width) +
         "\" height=\"" + Num(height) + "\" fill=\"none\" stroke=\"#444\" stroke-width=\"0.5\"/>\n";
  double x = box.left;
  Text(svg, x, top + height + 14, "red-list category:");
  x += 100;
  const char* names[] = {"none", "VU", "EN", "CR"};
  for (int level = 0; level < 4; ++level) {
    svg += "<rect x=\"" + Num(x) + "\" y=\"" + Num(top + height + 5) +
           "\" width=\"10\" height=\"10\" fill=\"" + TRangeSvg::ThreatColour(level) + "\"/>\n";
    Text(svg, x + 14, top + height + 14, names[level]);
    x += level == 0 ? 50 : 40;
  }
  svg += "</g>\n";
}

void DrawTime(std::string& svg, const TRangeSvg::Picture& picture) {
  DrawSeries(svg, picture, kTotal, "total", picture.total, "Total population (individuals)",
             kOrange, false);
  DrawThreatBand(svg, picture);
  DrawSeries(svg, picture, kArea, "mcp", picture.area,
             "Area of the minimum convex polygon (" + picture.unit + "\u00b2)", kBlue, true);
}

// The size key of the legend: reference circles drawn as on the map.
void DrawSizeKey(std::string& svg, const TRangeSvg::Picture& picture) {
  const std::string last = std::to_string(picture.lastYear);
  double largest = 0;
  for (const double population : picture.occupiedPopulation) {
    if (std::isfinite(population)) largest = std::max(largest, population);
  }
  const std::vector<double> keys = KeyPopulations(largest);
  if (!keys.empty()) {
    svg += "<g id=\"size-key\" font-size=\"11\" fill=\"#222\">\n";
    const double baseline = kArea.Bottom() + 110;
    double x = kArea.left + 14;
    Text(svg, kArea.left, baseline - 36, "population in " + last, "font-size=\"12\"");
    for (const double key : keys) {
      const double r = Radius(key, largest);
      svg += "<circle cx=\"" + Num(x + r) + "\" cy=\"" + Num(baseline - r) + "\" r=\"" + Num(r) +
             "\" fill=\"" + kGreen + "\" fill-opacity=\"0.35\" stroke=\"#00664a\"/>\n";
      Text(svg, x + r, baseline + 14, Population(key), "text-anchor=\"middle\"");
      x += 2 * r + 40;
    }
    svg += "</g>\n";
  }
}

void DrawLegend(std::string& svg, const TRangeSvg::Picture& picture) {
  struct Entry {
    std::string label;
    std::string swatch;
  };
  auto line = [](const std::string& colour, const char* width, const char* extra = "") {
    return "<line x1=\"0\" y1=\"0\" x2=\"22\" y2=\"0\" stroke=\"" + colour + "\" stroke-width=\"" +
           width + "\" " + extra + "/>";
  };
  const bool same = SamePoints(picture.hullFirst, picture.hullLast);
  const std::string first = std::to_string(picture.firstYear);
  const std::string last = std::to_string(picture.lastYear);
  // The legend lists only what the map shows: a polygon needs two corners to be seen.
  auto shown = [](const std::vector<TRangeSvg::Point>& points) {
    return std::count_if(points.begin(), points.end(), Finite);
  };
  std::vector<Entry> entries;
  if (shown(picture.patches) > 0) {
    entries.push_back({"patch", "<circle cx=\"11\" cy=\"0\" r=\"2.5\" fill=\"#b0b0b0\"/>"});
  }
  if (shown(picture.occupied) > 0) {
    entries.push_back({"occupied in " + last + " (circle area ~ population)",
                       std::string("<circle cx=\"11\" cy=\"0\" r=\"6\" fill=\"") + kGreen +
                           "\" fill-opacity=\"0.35\" stroke=\"#00664a\"/>"});
  }
  if (shown(picture.hullFirst) > 1) {
    entries.push_back({same ? "MCP " + first + " (dashed) = MCP " + last + ": unchanged"
                            : "MCP " + first + " (dashed)",
                       line("#222", "1.5", "stroke-dasharray=\"6 4\"")});
  }
  if (shown(picture.hullLast) > 1) entries.push_back({"MCP " + last, line(kGreen, "2.5")});
  // A covered path is named in the entry of the path that covers it.
  std::vector<std::string> labels;
  for (size_t i = 0; i < picture.paths.size(); ++i) {
    const size_t cover = CoveringPath(picture.paths, i);
    labels.push_back(cover == i ? picture.paths[i].label : "");
    if (cover != i) labels[cover] += " = " + picture.paths[i].label;
  }
  for (size_t k = 0; k < picture.paths.size(); ++k) {
    const TRangeSvg::Path& path = picture.paths[k];
    if (labels[k].empty() || shown(path.points) == 0) continue;
    // The years of the path's own ends: smoothing may leave out the first and last.
    std::string from, to;
    for (size_t i = 0; i < path.points.size(); ++i) {
      if (!Finite(path.points[i])) continue;
      if (from.empty()) from = std::to_string(path.years[i]);
      to = std::to_string(path.years[i]);
    }
    entries.push_back(
        {labels[k] + ", " + from + " \u25cb to " + to + " \u25b6",
         "<line x1=\"0\" y1=\"0\" x2=\"11\" y2=\"0\" stroke=\"" + Tint(path.colour, 0.3) +
             "\" stroke-width=\"2.2\"/><line x1=\"11\" y1=\"0\" x2=\"22\" y2=\"0\" stroke=\"" +
             path.colour + "\" stroke-width=\"2.2\"/>"});
  }
  svg += "<g id=\"legend\" font-size=\"12\" fill=\"#222\">\n";
  for (size_t i = 0; i < entries.size(); ++i) {
    const double x = kMap.left + static_cast<double>(i % 2) * 330;
    const double y = kMap.Bottom() + 66 + static_cast<double>(i / 2) * 22;
    svg += "<g transform=\"translate(" + Num(x) + "," + Num(y) + ")\">" + entries[i].swatch;
    Text(svg, 30, 4, entries[i].label);
    svg += "</g>\n";
  }
  svg += "</g>\n";

  DrawSizeKey(svg, picture);
}

// The characters of `text` (UTF-8 aware).
size_t Glyphs(const std::string& text) {
  size_t count = 0;
  for (const char c : TTextTools::ToUtf8(text)) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// `text` cut in the middle to at most `most` characters (UTF-8 aware), with an ellipsis.
std::string ShortenMiddle(const std::string& text, size_t most) {
  std::vector<std::string> glyphs;
  for (const char c : TTextTools::ToUtf8(text)) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 || glyphs.empty()) {
      glyphs.emplace_back(1, c);
    } else {
      glyphs.back() += c;
    }
  }
  if (glyphs.size() <= most) return TTextTools::ToUtf8(text);
  const size_t keep = most - 1;
  std::string shortened;
  for (size_t i = 0; i < keep - keep / 2; ++i) shortened += glyphs[i];
  shortened += "\u2026";
  for (size_t i = glyphs.size() - keep / 2; i < glyphs.size(); ++i) shortened += glyphs[i];
  return shortened;
}

}  // namespace

const char* TRangeSvg::ThreatColour(int level) {
  switch (level) {
    case 3:
      return "#D81E05";
    case 2:
      return "#FC7F3F";
    case 1:
      return "#F9E814";
    default:
      return "#60C659";
  }
}

std::string TRangeSvg::Draw(const Picture& picture) {
  const double width = HasRisk(picture) ? kRiskWidth : kWidth;
  // Scaled to the width of the window or page it is shown in; its own size is the viewBox.
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100%\" viewBox=\"0 0 " + Num(width) +
      " " + Num(kHeight) + "\" data-width=\"" + Num(width) + "\" font-family=\"sans-serif\">\n";
  svg += "<title>" + Xml(picture.title) + "</title>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  // The title fits the picture: a long one loses its middle, not its end.
  Text(svg, kMap.left, 40, ShortenMiddle(picture.title, 80),
       "id=\"title\" font-size=\"20\" font-weight=\"bold\"");
  const bool results = !picture.years.empty();
  Text(svg, kMap.left, 62,
       results ? "The range from " + std::to_string(picture.firstYear) + " to " +
                     std::to_string(picture.lastYear) +
                     ": where it lay, how it moved and how large it was"
               : std::string("No simulation results: the patches of the model"),
       "id=\"subtitle\" font-size=\"13\" fill=\"#444\"");
  // The settings within the map's column, on two lines at most, broken between settings.
  if (!picture.settings.empty()) {
    std::vector<std::string> lines(1);
    const std::string separator = " \u00b7 ";
    size_t start = 0;
    while (start <= picture.settings.size()) {
      size_t end = picture.settings.find(separator, start);
      const std::string part = picture.settings.substr(
          start, end == std::string::npos ? std::string::npos : end - start);
      const std::string joined = lines.back().empty() ? part : lines.back() + separator + part;
      if (Glyphs(joined) > 100 && !lines.back().empty() && lines.size() < 2) {
        lines.push_back(part);
      } else {
        lines.back() = joined;
      }
      if (end == std::string::npos) break;
      start = end + separator.size();
    }
    for (size_t k = 0; k < lines.size(); ++k) {
      Text(svg, kMap.left, 80 + 12 * static_cast<double>(k), ShortenMiddle(lines[k], 110),
           k == 0 ? "id=\"settings\" font-size=\"11\" fill=\"#555\""
                  : "font-size=\"11\" fill=\"#555\"");
    }
  }
  DrawMap(svg, picture);
  if (!results) {
    svg += "</svg>\n";
    return svg;
  }
  DrawTime(svg, picture);
  DrawRisk(svg, picture);
  DrawLegend(svg, picture);
  svg += "</svg>\n";
  return svg;
}

}  // namespace ternwick
