/*
 * Builds one SVG document as a string: a map of the patches on the left, population and area
 * curves over the years on the right, a legend below. Draw writes the frame and calls the three
 * panel functions, each of which appends complete, closed groups to the same string, so the order
 * of calls is also the order of painting. The map and the time panel first work out the data's
 * extent, then a scale to pixels, then ticks and shapes. Values that are not finite stay out of
 * the extents and shapes, and break a line instead of bending it.
 */
#include "app/TRangeSvg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/TConsole.h"
#include "model/TNumberTools.h"

namespace ternwick {

namespace {

constexpr double kWidth = 1160;
constexpr double kHeight = 700;

struct Box {
  double left, top, width, height;
  double Right() const { return left + width; }
  double Bottom() const { return top + height; }
};

// The gap from 640 to 790 takes the time panel's left labels and title, and the 90 pixels right of
// the panel take those of the area axis.
const Box kMap = {80, 80, 560, 480};
const Box kTime = {790, 80, 280, 480};

// Makes text fit for element content and double-quoted attributes. Going byte by byte works after
// the conversion, since the bytes of a multi-byte UTF-8 character never equal the ASCII characters
// tested.
std::string Xml(const std::string& text) {
  std::string escaped;
  for (const char c : TConsole::ToUtf8(text)) {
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
      // The cast is needed where char is signed: bytes from 0x80 up would be negative and turn
      // into '?'. Of the characters below 0x20 only the tab is kept, so a line break becomes '?'
      // too.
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
  // Written as a negation so that NaN is caught along with zero and negative ranges.
  if (!(range > 0) || !std::isfinite(range)) return 1;
  const double raw = range / count;
  // Splits the raw step into a power of ten and a factor from 1 to 10. A range of 120 with a count
  // of 6 gives 20 = 2 * 10 and the step 20; a range of 47 gives 7.83, rounded up to 10.
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double norm = raw / magnitude;
  const double step = (norm < 1.5 ? 1 : norm < 3 ? 2 : norm < 7 ? 5 : 10) * magnitude;
  return std::max(step, smallest);
}

// Multiples of `step` from `low` to `high`; none when the range cannot be ticked.
std::vector<double> Ticks(double low, double high, double step) {
  std::vector<double> ticks;
  if (!std::isfinite(low) || !std::isfinite(high) || !(step > 0)) return ticks;
  // The first multiple at or above `low`: for 12 and a step of 5 it is 3, so the ticks start at
  // 15. Each tick is multiplied out instead of added up, so rounding errors do not grow, and the
  // limit of 100 ends the loop even if the step is too small to change the value.
  const double first = std::ceil(low / step);
  for (int k = 0; k < 100; ++k) {
    const double v = (first + k) * step;
    if (v > high) break;
    ticks.push_back(v);
  }
  return ticks;
}

// Gives as many decimals as the step needs: 0.5 has the logarithm -0.3, floored to -1, hence one
// decimal; 20 needs none. The 1e-9 keeps a power of ten whose logarithm falls just short of a
// whole number from gaining a decimal.
std::string TickLabel(double value, double step) {
  const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  // A tick that rounding left a hair from zero is shown as plain zero, without a minus sign.
  return TNumberTools::FixedToString(std::abs(value) < step / 1e6 ? 0.0 : value, decimals);
}

// Starts inverted, so the first finite value sets both ends and an untouched range is recognised
// as empty.
struct Range {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  void Add(double v) {
    if (!std::isfinite(v)) return;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  bool Empty() const { return low > high; }
  // Widens an empty or zero-width range so that it can be scaled.
  void Settle(double fallbackLow, double fallbackHigh) {
    if (Empty()) {
      low = fallbackLow;
      high = fallbackHigh;
    } else if (low == high) {
      // A lone value of 50 becomes 45 to 55; at zero a tenth would add nothing, so 1 is used.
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
  // SVG's y grows downwards, so a map whose y points up is measured back from the bottom edge.
  double Y(double y) const {
    return yUp ? kMap.Bottom() - (y - yLow) * scale : kMap.top + (y - yLow) * scale;
  }
};

// `text` is escaped here, but `extra` goes in as it is and must already be valid attributes.
void Text(std::string& svg, double x, double y, const std::string& text, const char* extra = "") {
  svg += "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" " + extra + ">" + Xml(text) + "</text>\n";
}

void Line(std::string& svg, double x1, double y1, double x2, double y2, const char* style) {
  svg += "<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" +
         Num(y2) + "\" " + style + "/>\n";
}

bool Finite(const TRangeSvg::Point& p) { return std::isfinite(p.X()) && std::isfinite(p.Y()); }

// The patches alone set the map's extent; hulls and paths are scaled to it and cut at the panel's
// edge. Settle must come before the margins, because it makes both widths positive for the
// divisions that follow.
void DrawMap(std::string& svg, const TRangeSvg::Picture& picture) {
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
  // The tighter direction decides: 120 by 60 units allow 4.67 and 8 pixels a unit, so 4.67 is
  // used, and the panel then shows about 103 units of y.
  const double scale = std::min(kMap.width / (xs.high - xs.low), kMap.height / (ys.high - ys.low));
  // Centre the data; the visible range then runs over the whole panel.
  const double xLow = (xs.low + xs.high) / 2 - kMap.width / scale / 2;
  const double yLow = (ys.low + ys.high) / 2 - kMap.height / scale / 2;
  const MapScale map{scale,      xLow, yLow, xLow + kMap.width / scale, yLow + kMap.height / scale,
                     picture.yUp};

  svg += "<g id=\"map-panel\">\n";
  svg += "<rect x=\"" + Num(kMap.left) + "\" y=\"" + Num(kMap.top) + "\" width=\"" +
         Num(kMap.width) + "\" height=\"" + Num(kMap.height) +
         "\" fill=\"#fbfbf8\" stroke=\"#444\"/>\n";
  svg += "<clipPath id=\"map-clip\"><rect x=\"" + Num(kMap.left) + "\" y=\"" + Num(kMap.top) +
         "\" width=\"" + Num(kMap.width) + "\" height=\"" + Num(kMap.height) + "\"/></clipPath>\n";

  // Axes in map units.
  svg += "<g id=\"map-axes\" font-size=\"11\" fill=\"#333\">\n";
  const double xStep = NiceStep(map.xHigh - map.xLow, 6);
  for (const double v : Ticks(map.xLow, map.xHigh, xStep)) {
    const double x = map.X(v);
    Line(svg, x, kMap.Bottom(), x, kMap.Bottom() + 5, "stroke=\"#444\"");
    Text(svg, x, kMap.Bottom() + 18, TickLabel(v, xStep), "text-anchor=\"middle\"");
  }
  const double yStep = NiceStep(map.yHigh - map.yLow, 6);
  for (const double v : Ticks(map.yLow, map.yHigh, yStep)) {
    const double y = map.Y(v);
    Line(svg, kMap.left - 5, y, kMap.left, y, "stroke=\"#444\"");
    Text(svg, kMap.left - 8, y + 4, TickLabel(v, yStep), "text-anchor=\"end\"");
  }
  Text(svg, kMap.left + kMap.width / 2, kMap.Bottom() + 38, "x (" + picture.unit + ")",
       "text-anchor=\"middle\" font-size=\"12\"");
  const std::string yTitle = "y (" + picture.unit + (picture.yUp ? ", up)" : ", down)");
  svg += "<text transform=\"translate(" + Num(kMap.left - 55) + "," +
         Num(kMap.top + kMap.height / 2) +
         ") rotate(-90)\" text-anchor=\"middle\" font-size=\"12\">" + Xml(yTitle) + "</text>\n";
  svg += "</g>\n";

  // Opened after the axes, whose labels lie outside the panel and would be clipped away.
  svg += "<g clip-path=\"url(#map-clip)\">\n";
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
  svg +=
      "<g id=\"occupied\" fill=\"#2ca02c\" fill-opacity=\"0.45\" stroke=\"#1b6e1b\" "
      "stroke-width=\"0.6\">\n";
  for (size_t i = 0; i < picture.occupied.size(); ++i) {
    const auto& p = picture.occupied[i];
    const double population = picture.occupiedPopulation[i];
    if (!Finite(p) || !std::isfinite(population)) continue;
    // The square root makes a circle's area, not its radius, roughly follow the population: a
    // quarter of the largest gives 2.5 + 10 * 0.5 = 7.5, the largest 12.5. The 2.5 keeps tiny
    // populations visible.
    const double r = 2.5 + 10 * std::sqrt(largest > 0 ? population / largest : 0);
    svg += "<circle cx=\"" + Num(map.X(p.X())) + "\" cy=\"" + Num(map.Y(p.Y())) + "\" r=\"" +
           Num(r) + "\"/>\n";
  }
  svg += "</g>\n";

  // SVG closes a polygon by itself, so the first corner need not be repeated; an empty hull leaves
  // an element that draws nothing.
  auto polygon = [&](const char* id, const std::vector<TRangeSvg::Point>& hull, const char* style) {
    std::string points;
    for (const auto& p : hull) {
      if (Finite(p)) points += Num(map.X(p.X())) + "," + Num(map.Y(p.Y())) + " ";
    }
    svg += std::string("<polygon id=\"") + id + "\" points=\"" + points + "\" fill=\"none\" " +
           style + "/>\n";
  };
  polygon("mcp-first", picture.hullFirst,
          "stroke=\"#555\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\"");
  polygon("mcp-last", picture.hullLast, "stroke=\"#2ca02c\" stroke-width=\"2\"");

  for (const auto& path : picture.paths) {
    std::string d;
    // With the pen up, the next point starts a new stroke (M) instead of a line from the previous
    // one (L). `first` and `last` keep the list's size while no finite point has been found.
    bool pen = false;
    size_t first = path.points.size();
    size_t last = path.points.size();
    for (size_t i = 0; i < path.points.size(); ++i) {
      const auto& p = path.points[i];
      if (!Finite(p)) {
        pen = false;
        continue;
      }
      d += (pen ? "L" : "M") + Num(map.X(p.X())) + " " + Num(map.Y(p.Y())) + " ";
      pen = true;
      if (first == path.points.size()) first = i;
      last = i;
    }
    svg += "<g id=\"" + Xml(path.id) + "\">\n";
    svg += "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + path.colour +
           "\" stroke-width=\"2\" stroke-linejoin=\"round\"/>\n";
    if (first < path.points.size()) {
      for (const size_t i : {first, last}) {
        const double x = map.X(path.points[i].X());
        const double y = map.Y(path.points[i].Y());
        svg += "<circle cx=\"" + Num(x) + "\" cy=\"" + Num(y) + "\" r=\"3.5\" fill=\"" +
               path.colour + "\"/>\n";
        // The first year is written above its dot and the last below, so the labels stay apart
        // when the path ends near its start.
        Text(svg, x + 6, i == first ? y - 6 : y + 14, std::to_string(path.years[i]),
             ("font-size=\"11\" fill=\"" + path.colour + "\"").c_str());
        if (first == last) break;
      }
    }
    svg += "</g>\n";
  }
  svg += "</g>\n</g>\n";
}

// Two curves share the year axis but have scales of their own: totals on the left, areas on the
// right, told apart by colour.
void DrawTime(std::string& svg, const TRangeSvg::Picture& picture) {
  Range years;
  for (const long year : picture.years) years.Add(static_cast<double>(year));
  years.Settle(0, 1);
  Range totals;
  // Zero is put into the range so that the scale does not start at the smallest total. If all
  // totals are zero, Settle gives -1 to 1.
  totals.Add(0);
  for (const double v : picture.total) totals.Add(v);
  totals.Settle(0, 1);
  Range areas;
  areas.Add(0);
  for (const double v : picture.area) areas.Add(v);
  areas.Settle(0, 1);
  totals.high *= 1.05;
  areas.high *= 1.05;
  auto X = [&](double year) {
    return kTime.left + (year - years.low) / (years.high - years.low) * kTime.width;
  };
  auto Y = [&](const Range& r, double v) {
    return kTime.Bottom() - (v - r.low) / (r.high - r.low) * kTime.height;
  };

  svg += "<g id=\"time-panel\" font-size=\"11\" fill=\"#333\">\n";
  svg += "<rect x=\"" + Num(kTime.left) + "\" y=\"" + Num(kTime.top) + "\" width=\"" +
         Num(kTime.width) + "\" height=\"" + Num(kTime.height) +
         "\" fill=\"#fbfbf8\" stroke=\"#444\"/>\n";
  // The least step of 1 keeps short runs on whole years: a span of 3 years would otherwise give
  // 0.5.
  const double yearStep = NiceStep(years.high - years.low, 5, 1);
  for (const double v : Ticks(years.low, years.high, yearStep)) {
    Line(svg, X(v), kTime.Bottom(), X(v), kTime.Bottom() + 5, "stroke=\"#444\"");
    Text(svg, X(v), kTime.Bottom() + 18, TickLabel(v, 1), "text-anchor=\"middle\"");
  }
  Text(svg, kTime.left + kTime.width / 2, kTime.Bottom() + 38, "year",
       "text-anchor=\"middle\" font-size=\"12\"");
  const double totalStep = NiceStep(totals.high - totals.low, 6);
  for (const double v : Ticks(totals.low, totals.high, totalStep)) {
    Line(svg, kTime.left - 5, Y(totals, v), kTime.left, Y(totals, v), "stroke=\"#ff7f0e\"");
    Text(svg, kTime.left - 8, Y(totals, v) + 4, TickLabel(v, totalStep),
         "text-anchor=\"end\" fill=\"#b35900\"");
  }
  const double areaStep = NiceStep(areas.high - areas.low, 6);
  for (const double v : Ticks(areas.low, areas.high, areaStep)) {
    Line(svg, kTime.Right(), Y(areas, v), kTime.Right() + 5, Y(areas, v), "stroke=\"#17becf\"");
    Text(svg, kTime.Right() + 8, Y(areas, v) + 4, TickLabel(v, areaStep), "fill=\"#0e7c87\"");
  }
  svg += "<text transform=\"translate(" + Num(kTime.left - 62) + "," +
         Num(kTime.top + kTime.height / 2) +
         ") rotate(-90)\" text-anchor=\"middle\" font-size=\"12\" fill=\"#b35900\">total "
         "population</text>\n";
  svg += "<text transform=\"translate(" + Num(kTime.Right() + 70) + "," +
         Num(kTime.top + kTime.height / 2) +
         ") rotate(90)\" text-anchor=\"middle\" font-size=\"12\" fill=\"#0e7c87\">MCP area (map "
         "units&#178;)</text>\n";

  // Draws values[i] at years[i] and stops at the end of the shorter list. A gap lifts the pen, so
  // a value alone between two gaps leaves no mark.
  auto series = [&](const char* id, const std::vector<double>& values, const Range& r,
                    const char* colour) {
    std::string d;
    bool pen = false;
    for (size_t i = 0; i < values.size() && i < picture.years.size(); ++i) {
      if (!std::isfinite(values[i])) {
        pen = false;
        continue;
      }
      d += (pen ? "L" : "M") + Num(X(static_cast<double>(picture.years[i]))) + " " +
           Num(Y(r, values[i])) + " ";
      pen = true;
    }
    svg += std::string("<path id=\"") + id + "\" d=\"" + d + "\" fill=\"none\" stroke=\"" + colour +
           "\" stroke-width=\"2\"/>\n";
  };
  series("series-total", picture.total, totals, "#ff7f0e");
  series("series-mcp", picture.area, areas, "#17becf");
  svg += "</g>\n";
}

void DrawLegend(std::string& svg, const TRangeSvg::Picture& picture) {
  struct Entry {
    std::string label;
    std::string swatch;
  };
  // Swatches are drawn around y = 0 and within 22 pixels, since each entry is moved into place as
  // a whole.
  auto line = [](const std::string& colour, const char* extra = "") {
    return "<line x1=\"0\" y1=\"0\" x2=\"22\" y2=\"0\" stroke=\"" + colour +
           "\" stroke-width=\"2\" " + extra + "/>";
  };
  std::vector<Entry> entries = {
      {"patch", "<circle cx=\"11\" cy=\"0\" r=\"2.5\" fill=\"#b0b0b0\"/>"},
      {"occupied in " + std::to_string(picture.lastYear) + " (area ~ population)",
       "<circle cx=\"11\" cy=\"0\" r=\"6\" fill=\"#2ca02c\" fill-opacity=\"0.45\" "
       "stroke=\"#1b6e1b\"/>"},
      {"MCP " + std::to_string(picture.firstYear), line("#555", "stroke-dasharray=\"6 4\"")},
      {"MCP " + std::to_string(picture.lastYear), line("#2ca02c")},
  };
  for (const auto& path : picture.paths) entries.push_back({path.label, line(path.colour)});
  entries.push_back({"total population", line("#ff7f0e")});
  entries.push_back({"MCP area", line("#17becf")});

  svg += "<g id=\"legend\" font-size=\"12\" fill=\"#222\">\n";
  // Three columns 330 pixels apart, filled row by row: entry 4 goes to column 1 of row 1, at x =
  // 410 and y = 652. Three paths make nine entries, whose last row at 674 still fits the height of
  // 700.
  for (size_t i = 0; i < entries.size(); ++i) {
    const double x = kMap.left + static_cast<double>(i % 3) * 330;
    const double y = kMap.Bottom() + 70 + static_cast<double>(i / 3) * 22;
    svg += "<g transform=\"translate(" + Num(x) + "," + Num(y) + ")\">" + entries[i].swatch;
    Text(svg, 30, 4, entries[i].label);
    svg += "</g>\n";
  }
  svg += "</g>\n";
}

}  // namespace

std::string TRangeSvg::Draw(const Picture& picture) {
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      Num(kWidth) + "\" height=\"" + Num(kHeight) + "\" viewBox=\"0 0 " + Num(kWidth) + " " +
      Num(kHeight) + "\" font-family=\"sans-serif\">\n";
  svg += "<title>" + Xml(picture.title) + "</title>\n";
  // Painted before the panels, or it would cover them.
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  Text(svg, kMap.left, 40, picture.title, "id=\"title\" font-size=\"20\" font-weight=\"bold\"");
  Text(svg, kMap.left, 62,
       "Map of the range (" + std::to_string(picture.firstYear) + " to " +
           std::to_string(picture.lastYear) + ") and its size over the years",
       "font-size=\"13\" fill=\"#555\"");
  DrawMap(svg, picture);
  DrawTime(svg, picture);
  DrawLegend(svg, picture);
  svg += "</svg>\n";
  return svg;
}

}  // namespace ternwick
