/*
 * Builds the whole page as one string: a fixed head, the view's data as JSON, then the script.
 * Data writes the JSON by hand, member by member, and leaves each kind of value to a small helper
 * that appends to the same string. Numbers that are not finite become null on the way, so gaps in
 * the view reach the page as null. Nothing is looked up or reordered here: lists that belong
 * together, such as the years and the hulls, must already match by position when the view comes
 * in.
 */
#include "pictures/TRangeHtml.h"

#include <cmath>

#include "model/TNumberTools.h"
#include "model/TTextTools.h"
#include "pictures/TRangeViewScript.h"

namespace ternwick {

namespace {

// A JSON string that is safe inside an HTML script element: no text can close it.
void AppendString(std::string& out, const std::string& text) {
  TTextTools::AppendJsonString(out, text, true);
}

// JSON has no NaN or infinity, so both are written as null. A patch without a population in a year
// therefore stays distinct from one whose population is 0.
void AppendNumber(std::string& out, double value) {
  if (std::isfinite(value)) {
    TNumberTools::AppendShortest(out, value);
  } else {
    out += "null";
  }
}

// The comma goes before each value but the first, so an empty list gives "[]" and no comma is left
// at the end.
void AppendNumbers(std::string& out, const std::vector<double>& values) {
  out += '[';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    AppendNumber(out, values[i]);
  }
  out += ']';
}

void AppendWholes(std::string& out, const std::vector<long>& values) {
  out += '[';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(values[i]);
  }
  out += ']';
}

// Points as one flat list: x, y, x, y...
void AppendPoints(std::string& out, const std::vector<TPoint>& points) {
  // Points (1, 2) and (3, 4) give [1,2,3,4]: point i has its x at index 2 * i and its y right
  // after it. A NaN point still takes two places, as null,null, so later points keep their index.
  out += '[';
  for (size_t i = 0; i < points.size(); ++i) {
    if (i > 0) out += ',';
    AppendNumber(out, points[i].X());
    out += ',';
    AppendNumber(out, points[i].Y());
  }
  out += ']';
}

// The view as one JSON object. The member names are a contract with the page's script, so a
// renamed member has to be renamed there too.
std::string Data(const TRangeHtml::View& view) {
  std::string out = "{\"title\":";
  AppendString(out, view.title);
  out += ",\"file\":";
  AppendString(out, view.file);
  out += ",\"settings\":";
  AppendString(out, view.settings);
  out += ",\"unit\":";
  AppendString(out, view.unit);
  // The first literal is made a std::string because two plain character pointers cannot be joined
  // with +.
  out += std::string(",\"yUp\":") + (view.yUp ? "true" : "false") + ",\"above\":";
  AppendNumber(out, view.occupiedAbove);
  out += ",\"years\":";
  AppendWholes(out, view.years);
  out += ",\"names\":[";
  for (size_t i = 0; i < view.names.size(); ++i) {
    if (i > 0) out += ',';
    AppendString(out, view.names[i]);
  }
  out += "],\"patches\":";
  AppendPoints(out, view.patches);
  out += ",\"pop\":";
  // One flat list, year after year: with n patches, patch p in the year at index y is at y * n +
  // p. The order of "names" and "patches" gives p.
  AppendNumbers(out, view.populations);
  out += ",\"sd\":";
  // An empty list, written as [], means that the file holds no standard deviations at all.
  AppendNumbers(out, view.sd);
  out += ",\"hulls\":[";
  for (size_t i = 0; i < view.hulls.size(); ++i) {
    if (i > 0) out += ',';
    AppendPoints(out, view.hulls[i]);
  }
  out += "],\"paths\":[";
  for (size_t i = 0; i < view.paths.size(); ++i) {
    if (i > 0) out += ',';
    out += "{\"label\":";
    AppendString(out, view.paths[i].label);
    out += ",\"colour\":";
    AppendString(out, view.paths[i].colour);
    out += ",\"points\":";
    // One point for each entry of "years", with null,null where the path has none, so the same
    // index serves both lists.
    AppendPoints(out, view.paths[i].points);
    out += '}';
  }
  out += "],\"total\":";
  AppendNumbers(out, view.total);
  out += ",\"area\":";
  AppendNumbers(out, view.area);
  // The red-list band: a level a year (null: not judged), or null for none.
  if (view.threat.empty()) {
    // Without levels the member is null rather than [], which tells "no band" from a list of
    // years.
    out += ",\"threat\":null";
  } else {
    out += ",\"threat\":[";
    for (size_t i = 0; i < view.threat.size(); ++i) {
      if (i > 0) out += ',';
      // Levels 0, -1 and 2 are written as [0,null,2]: 0 is a judged year without a threat
      // category, null a year that was not judged.
      out += view.threat[i] < 0 ? "null" : std::to_string(view.threat[i]);
    }
    out += ']';
  }
  const TRiskPanels& risk = view.risk;
  // Unlike "threat", the members "risk" and "crossing" are left out altogether when there is
  // nothing to draw, so a reader of the data must test whether they exist.
  if (risk.HasCurve()) {
    out += ",\"risk\":{\"thresholds\":";
    AppendNumbers(out, risk.thresholds);
    out += ",\"shares\":";
    AppendNumbers(out, risk.shares);
    out += '}';
  }
  if (risk.HasCrossings()) {
    out += ",\"crossing\":{\"threshold\":";
    AppendNumber(out, risk.quasiExtinctionThreshold);
    out += ",\"years\":";
    AppendWholes(out, risk.crossingYears);
    out += ",\"shares\":";
    AppendNumbers(out, risk.crossingShares);
    out += '}';
  }
  out += '}';
  return out;
}

// clang-format off
const char kHead[] = R"HTML(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Range over the years</title>
<style>
body { font-family: sans-serif; margin: 16px; color: #222; }
h1 { font-size: 20px; margin: 0; }
.sub { color: #555; font-size: 12px; margin: 3px 0; }
#controls { display: flex; gap: 12px; align-items: center; margin: 10px 0; }
#year-slider { width: 420px; }
#year-label { font-weight: bold; min-width: 4em; }
#panels { display: flex; gap: 16px; flex-wrap: wrap; align-items: flex-start; }
canvas { border: 1px solid #444; background: #fbfbf8; }
#legend { font-size: 12px; margin-top: 8px; max-width: 1080px; }
#legend span { display: inline-block; margin-right: 16px; }
#legend i { display: inline-block; width: 22px; height: 3px; vertical-align: middle; margin-right: 5px; }
/* On a laptop's screen (1366 x 768) and wider, the panels stand in one row, drawn smaller
   than their pixels where the window is narrower or lower than they need, so that the
   legend stays above the fold. */
@media (min-width: 1200px) {
  #panels { flex-wrap: nowrap; }
  #map { width: min(640px, calc((100vw - 100px) * 640 / 1410), calc((100vh - 210px) * 640 / 560)); height: auto; }
  #time { width: min(440px, calc((100vw - 100px) * 440 / 1410), calc((100vh - 210px) * 440 / 560)); height: auto; }
  #risk { width: min(330px, calc((100vw - 100px) * 330 / 1410), calc((100vh - 210px) * 330 / 560)); height: auto; }
}
#tip { position: fixed; pointer-events: none; background: #fff; border: 1px solid #888;
       padding: 4px 6px; font-size: 12px; display: none; white-space: pre; }
</style>
</head>
<body>
<h1 id="title"></h1>
<div class="sub" id="file"></div>
<div class="sub" id="settings"></div>
<div id="controls">
<button id="play" type="button">Play</button>
<input id="year-slider" type="range" min="0" max="0" value="0" aria-label="year">
<span id="year-label"></span>
</div>
<div id="panels">
<canvas id="map" width="640" height="560"></canvas>
<canvas id="time" width="440" height="560"></canvas>
<canvas id="risk" width="330" height="560" hidden></canvas>
</div>
<div id="legend"></div>
<div id="tip"></div>
<script type="application/json" id="ternwick-data">)HTML";
// clang-format on

}  // namespace

// kHead ends inside the open script element of the JSON, so the data must follow it directly, with
// the closing tag after. The data element stands before the view script because a browser runs an
// inline script as soon as it has parsed it, and elements further down do not exist yet at that
// point.
std::string TRangeHtml::Write(const View& view) {
  return std::string(kHead) + Data(view) + "</script>\n<script>\n" + kViewScript +
         "</script>\n</body>\n</html>\n";
}

}  // namespace ternwick
