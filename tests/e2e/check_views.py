#!/usr/bin/env python3
"""The picture and the interactive view in a real browser (headless Chromium): the SVG
parses and its year labels, as the browser lays them out, overlap nothing; the HTML page
loads with no error, keeps its script small and off the network, and moving the year
(slider and script) shows that year's occupied patches; hovering a patch names it.
Screenshots of both go to the artefact folder.
   check_views.py TernwickRange source_dir artefact_dir"""
import csv
import io
import json
import os
import re
import subprocess
import sys
import shutil
import tempfile
import xml.etree.ElementTree as ET

CHROMIUM = next((c for c in ("chromium", "chromium-browser", "google-chrome")
                 if subprocess.run(["sh", "-c", "command -v " + c], capture_output=True).returncode == 0),
                None)


def fail(message):
    sys.exit("check_views: " + message)


def browser(*args):
    command = [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
               "--allow-file-access-from-files", *args]
    return subprocess.run(command, capture_output=True, text=True, timeout=120).stdout


def dump(page, size=None):
    """The page's DOM after its scripts ran (in a window of `size`, "W,H", when given):
    the result the test script left."""
    window = ["--window-size=" + size] if size else []
    dom = browser("--virtual-time-budget=5000", *window, "--dump-dom", "file://" + page)
    found = re.search(r'data-result="([^"]*)"', dom)
    if not found:
        fail("no result from " + page + ":\n" + dom[:2000])
    return json.loads(found.group(1).replace("&quot;", '"').replace("&amp;", "&")
                      .replace("&lt;", "<").replace("&gt;", ">"))


ERRORS = """<script>
window.__errors = [];
window.addEventListener("error", function (e) { window.__errors.push(String(e.message)); });
var __error = console.error;
console.error = function () { window.__errors.push(Array.from(arguments).join(" ")); __error.apply(console, arguments); };
</script>"""

SVG_TEST = """<script>
var boxes = Array.from(document.querySelectorAll("text.label")).map(function (t) {
  var b = t.getBBox(); return [b.x, b.y, b.x + b.width, b.y + b.height, t.textContent]; });
var overlaps = [];
for (var i = 0; i < boxes.length; i++) for (var j = i + 1; j < boxes.length; j++) {
  var a = boxes[i], b = boxes[j];
  if (a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3]) overlaps.push([a[4], b[4]]);
}
// Labels keep off the occupied circles too.
Array.from(document.querySelectorAll("#occupied circle")).forEach(function (c) {
  var b = c.getBBox();
  boxes.forEach(function (a) {
    if (a[0] < b.x + b.width && b.x < a[2] && a[1] < b.y + b.height && b.y < a[3]) overlaps.push([a[4], "circle"]);
  });
});
document.body.setAttribute("data-result", JSON.stringify({labels: boxes.length, overlaps: overlaps}));
</script>"""

HTML_TEST = """<script>
(function () {
  var out = {errors: window.__errors, counts: [], slider: null, hover: ""};
  try {
    var v = window.ternwickView, D = JSON.parse(document.getElementById("ternwick-data").textContent);
    YEARS.forEach(function (y) { v.setYear(y); out.counts.push([v.year(), v.drawnPatches()]); });
    var s = document.getElementById("year-slider");
    s.value = String(Number(s.max) - 1); s.dispatchEvent(new Event("input"));
    out.slider = [v.year(), v.drawnPatches()];
    var map = document.getElementById("map"), r = map.getBoundingClientRect();
    // The patch that stands farthest from any other on the map, so that a pointer a
    // pixel off still finds it.
    var n = D.names.length, far = 0, farthest = -1;
    for (var j = 0; j < n; j++) {
      var p = v.screenPoint(D.patches[2 * j], D.patches[2 * j + 1]), nearest = Infinity;
      for (var k = 0; k < n; k++) {
        if (k === j) continue;
        var q = v.screenPoint(D.patches[2 * k], D.patches[2 * k + 1]);
        nearest = Math.min(nearest, Math.hypot(p[0] - q[0], p[1] - q[1]));
      }
      if (nearest > farthest) { farthest = nearest; far = j; }
    }
    var at = v.screenPoint(D.patches[2 * far], D.patches[2 * far + 1]);
    // The canvas may be drawn smaller than its pixels: the pointer goes where the patch is seen.
    var sx = r.width / map.width, sy = r.height / map.height;
    map.dispatchEvent(new MouseEvent("mousemove", {clientX: r.left + at[0] * sx, clientY: r.top + at[1] * sy, bubbles: true}));
    out.hover = document.getElementById("tip").textContent;
    out.name = D.names[far];
    var low = v.screenPoint(0, 0)[1], high = v.screenPoint(0, 100)[1];
    out.upward = high < low;
    out.yUp = D.yUp;
    out.sizeKey = !!document.getElementById("size-key");
  } catch (e) { out.errors.push(String(e)); }
  document.body.setAttribute("data-result", JSON.stringify(out));
})();
</script>"""


def main(tool, source, artefacts):
    if CHROMIUM is None:
        fail("no chromium")
    os.makedirs(artefacts, exist_ok=True)
    work = tempfile.mkdtemp()
    model = os.path.join(source, "examples", "heathland.mp")
    svg = os.path.join(work, "range.svg")
    html = os.path.join(work, "range.html")
    subprocess.run([tool, "--svg", svg, "--html", html, "--smooth", "median:3", model, "2000"],
                   check=True, stdout=subprocess.DEVNULL)

    # The SVG: it parses, and the browser's own label boxes do not overlap.
    text = open(svg, encoding="utf-8").read()
    ET.fromstring(text)
    page = os.path.join(work, "svg-test.html")
    with open(page, "w", encoding="utf-8") as out:
        out.write("<!DOCTYPE html><html><body>" + text.split("?>", 1)[1] + SVG_TEST + "</body></html>")
    result = dump(page)
    if result["labels"] < 2 or result["overlaps"]:
        fail("svg labels: %s" % result)
    browser("--window-size=1160,760", "--screenshot=" + os.path.join(artefacts, "range-svg.png"),
            "file://" + svg)

    # The page: small script, nothing from the network.
    page_text = open(html, encoding="utf-8").read()
    scripts = re.findall(r"<script>(.*?)</script>", page_text, re.S)
    if not scripts or max(len(s) for s in scripts) > 50 * 1024:
        fail("the page's script is missing or over 50 KB")
    if re.search(r"(src|href)\s*=|https?://|@import", page_text):
        fail("the page reaches outside itself")

    # The occupied patches of each year, from the tool's own table.
    table = subprocess.run([tool, "--patches", model, "2000"], check=True, capture_output=True,
                           text=True).stdout
    occupied = {}
    for row in csv.DictReader(io.StringIO(table)):
        occupied.setdefault(int(row["year"]), 0)
        occupied[int(row["year"])] += float(row["population"]) > 0
    years = sorted(occupied)
    chosen = [years[0], years[len(years) // 2], years[-1]]
    for y_up in (False, True):
        if y_up:
            subprocess.run([tool, "--y-up", "--html", html, model, "2000"], check=True,
                           stdout=subprocess.DEVNULL)
            page_text = open(html, encoding="utf-8").read()
        test = page_text.replace("<head>", "<head>" + ERRORS, 1).replace(
            "</body>", HTML_TEST.replace("YEARS", json.dumps(chosen)) + "</body>", 1)
        page = os.path.join(work, "html-test.html")
        open(page, "w", encoding="utf-8").write(test)
        result = dump(page)
        if result["errors"]:
            fail("the page reports errors: %s" % result["errors"])
        if result["counts"] != [[y, occupied[y]] for y in chosen]:
            fail("drawn patches %s, want %s" % (result["counts"], [[y, occupied[y]] for y in chosen]))
        if result["slider"] != [years[-2], occupied[years[-2]]]:
            fail("the slider shows %s, want %s" % (result["slider"], [years[-2], occupied[years[-2]]]))
        if result["name"] not in result["hover"] or "population" not in result["hover"]:
            fail("hovering patch %s shows %r" % (result["name"], result["hover"]))
        if not result["sizeKey"]:
            fail("the page has no key of circle sizes")
        if result["yUp"] != y_up or result["upward"] != y_up:
            fail("the map's y runs the wrong way (y up: %s)" % y_up)
    # A screenshot half way through the years.
    shot = page_text.replace("</body>", "<script>window.ternwickView.setYear(%d);</script></body>"
                             % chosen[1], 1)
    page = os.path.join(work, "html-shot.html")
    open(page, "w", encoding="utf-8").write(shot)
    browser("--window-size=1160,800", "--screenshot=" + os.path.join(artefacts, "range-html.png"),
            "file://" + page)
    # A run with results: the risk column in the picture and the page, without overlaps
    # or errors, its cursor following the year.
    run = os.path.join(source, "examples", "marsh-run.mp")
    subprocess.run([tool, "--svg", svg, "--html", html, run, "2000"], check=True,
                   stdout=subprocess.DEVNULL)
    text = open(svg, encoding="utf-8").read()
    page = os.path.join(work, "svg-risk.html")
    with open(page, "w", encoding="utf-8") as out:
        out.write("<!DOCTYPE html><html><body>" + text.split("?>", 1)[1] + SVG_TEST + "</body></html>")
    result = dump(page)
    if result["overlaps"] or 'id="quasi-extinction-panel"' not in text:
        fail("the picture of a run: %s" % result)
    risk_test = """<script>
(function () {
  var out = {errors: window.__errors};
  try {
    window.ternwickView.setYear(2020);
    out.shown = !document.getElementById("risk").hidden;
  } catch (e) { out.errors.push(String(e)); }
  document.body.setAttribute("data-result", JSON.stringify(out));
})();
</script>"""
    test = open(html, encoding="utf-8").read().replace("<head>", "<head>" + ERRORS, 1).replace(
        "</body>", risk_test + "</body>", 1)
    page = os.path.join(work, "html-risk.html")
    open(page, "w", encoding="utf-8").write(test)
    result = dump(page)
    if result["errors"] or not result.get("shown"):
        fail("the page of a run: %s" % result)
    # Laptop screens: the three panels stand in one row, and the legend above the fold.
    layout_test = """<script>
(function () {
  var out = {errors: window.__errors};
  try {
    var boxes = ["map", "time", "risk"].map(function (id) {
      var r = document.getElementById(id).getBoundingClientRect();
      return [r.left, r.top, r.right, r.bottom]; });
    var legend = document.getElementById("legend").getBoundingClientRect();
    out.row = boxes.every(function (b) { return Math.abs(b[1] - boxes[0][1]) < 1; });
    out.right = boxes[2][2];
    out.legendBottom = legend.bottom;
    out.width = window.innerWidth;
    out.height = window.innerHeight;
  } catch (e) { out.errors.push(String(e)); }
  document.body.setAttribute("data-result", JSON.stringify(out));
})();
</script>"""
    test = open(html, encoding="utf-8").read().replace("<head>", "<head>" + ERRORS, 1).replace(
        "</body>", layout_test + "</body>", 1)
    page = os.path.join(work, "html-layout.html")
    open(page, "w", encoding="utf-8").write(test)
    for size in ("1366,768", "1440,900"):
        result = dump(page, size)
        if (result["errors"] or not result["row"] or result["right"] > result["width"]
                or result["legendBottom"] > result["height"]):
            fail("the page at %s: %s" % (size, result))
    browser("--window-size=1366,768", "--screenshot=" + os.path.join(artefacts, "risk-html-1366.png"),
            "file://" + page)
    browser("--window-size=1500,760", "--screenshot=" + os.path.join(artefacts, "risk-svg.png"),
            "file://" + svg)
    browser("--window-size=1500,800", "--screenshot=" + os.path.join(artefacts, "risk-html.png"),
            "file://" + page)
    print("views ok: %d labels, counts %s; screenshots in %s" % (
        dump(os.path.join(work, "svg-test.html"))["labels"], chosen, artefacts))


if __name__ == "__main__":
    # The pages and pictures are made in a folder of their own, removed whatever happens.
    _made = tempfile.mkdtemp()
    _mkdtemp = tempfile.mkdtemp
    tempfile.mkdtemp = lambda *args, **kwargs: _mkdtemp(*args, dir=_made, **kwargs)
    try:
        main(sys.argv[1], sys.argv[2], sys.argv[3])
    finally:
        shutil.rmtree(_made, ignore_errors=True)
