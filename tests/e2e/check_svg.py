#!/usr/bin/env python3
"""Checks a TernwickRange picture: well-formed XML, self-contained, holding the expected
elements, and readable: year labels that overlap nothing labelled, the first year's
polygon visible above the last, a size key, a title that fits, two time panels on one
year axis, the Okabe-Ito colours, arrowheads, the settings and the units.
   check_svg.py picture.svg patch_count title_part [--y-up] [--same-polygons]"""
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.w3.org/2000/svg}"
OKABE_ITO = {"#E69F00", "#56B4E9", "#009E73", "#F0E442", "#0072B2", "#D55E00", "#CC79A7"}


def fail(message):
    sys.exit("check_svg: " + message)


def label_box(text):
    """The room of a label as the picture reserves it: 0.62 em a glyph, one em high."""
    size = float(text.get("font-size"))
    width = 0.62 * size * len(text.text)
    x, y = float(text.get("x")), float(text.get("y"))
    left = x - width if text.get("text-anchor") == "end" else x
    return left, y - 0.8 * size, left + width, y + 0.2 * size


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def main(path, patch_count, title_part, y_up, same_polygons):
    text = open(path, encoding="utf-8").read()
    root = ET.fromstring(text)  # raises on malformed XML
    if root.tag != NS + "svg" or not root.get("viewBox"):
        fail("root is not an svg element with a viewBox")
    if "<script" in text or "href" in text or "@import" in text or "url(http" in text:
        fail("the picture refers to something outside itself")
    ids = {e.get("id"): e for e in root.iter() if e.get("id")}
    for wanted in ["title", "settings", "map-panel", "map-axes", "patches", "occupied",
                   "mcp-first", "mcp-last", "path-weighted", "path-low", "path-high",
                   "year-labels", "total-panel", "mcp-panel", "series-total", "series-mcp",
                   "legend", "size-key"]:
        if wanted not in ids:
            fail("no element with id " + wanted)
    title = "".join(ids["title"].itertext())
    if title_part not in title:
        fail("title lacks " + title_part)
    if len(title) > 80:
        fail("the title runs over the picture: %d characters" % len(title))
    if "smoothing:" not in "".join(ids["settings"].itertext()):
        fail("the subtitle does not list the settings")
    dots = ids["patches"].findall(NS + "circle")
    if len(dots) != patch_count:
        fail("%d patch dots, want %d" % (len(dots), patch_count))
    if not ids["occupied"].findall(NS + "circle"):
        fail("no occupied patches drawn")
    if len(ids["mcp-last"].get("points").split()) < 3:
        fail("the last year's polygon has fewer than three corners")
    order = [e.get("id") for e in root.iter() if e.get("id") in ("mcp-first", "mcp-last")]
    if order != ["mcp-last", "mcp-first"] or not ids["mcp-first"].get("stroke-dasharray"):
        fail("the first year's polygon is not drawn dashed above the last")
    legend = "".join(ids["legend"].itertext())
    if same_polygons != ("unchanged" in legend):
        fail("the legend does not say whether the two polygons are the same")
    for series in ["series-total", "series-mcp"]:
        if not ids[series].get("d", "").startswith("M"):
            fail(series + " is empty")
    # Two stacked panels on one year axis: the same left and width, years below only.
    panels = [ids[p].find(NS + "rect") for p in ("total-panel", "mcp-panel")]
    if [p.get("x") for p in panels] != [panels[0].get("x")] * 2 or \
            [p.get("width") for p in panels] != [panels[0].get("width")] * 2:
        fail("the time panels do not share their year axis")
    if "year" in "".join(ids["total-panel"].itertext()):
        fail("the upper time panel repeats the year axis")
    for path_id in ("path-weighted", "path-low", "path-high"):
        group = ids[path_id]
        arrows = [p for p in group.findall(NS + "polygon") if p.get("class") == "arrow"]
        ends = [c for c in group.findall(NS + "circle") if c.get("fill") in OKABE_ITO]
        if arrows:
            colours = {line.get("stroke") for line in group.findall(NS + "line")}
            if len(colours) < 2:
                fail(path_id + " is not coloured by year")
            if len(arrows) != 1 or arrows[0].get("fill") not in OKABE_ITO:
                fail(path_id + " lacks its arrowhead in an Okabe-Ito colour")
        elif len(ends) != 1:  # a centroid that never moves ends in a dot
            fail(path_id + " has neither an arrowhead nor an end dot")
    if not 2 <= len(ids["size-key"].findall(NS + "circle")) <= 3:
        fail("the size key has not two or three circles")
    labels = [t for t in root.iter(NS + "text") if t.get("class") == "label"]
    if not labels:
        fail("no year labels")
    boxes = [label_box(t) for t in labels]
    for i, a in enumerate(boxes):
        for b in boxes[i + 1:]:
            if overlap(a, b):
                fail("year labels overlap: %s and %s" % (a, b))
    axis_titles = "".join(ids["map-axes"].itertext())
    if "units" not in axis_titles and "km" not in axis_titles and "m)" not in axis_titles:
        fail("the map axes carry no unit")
    # y tick labels run down the left of the map: values grow downward unless --y-up.
    ticks = [(float(t.text), float(t.get("y"))) for t in ids["map-axes"].findall(NS + "text")
             if t.get("text-anchor") == "end"]
    ticks.sort()
    if len(ticks) < 2:
        fail("too few y ticks")
    downward = ticks[-1][1] > ticks[0][1]
    if downward == y_up:
        fail("map y grows the wrong way")
    print("svg ok: %d patches, %d year labels, %d ticks on y" % (len(dots), len(labels), len(ticks)))


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), sys.argv[3], "--y-up" in sys.argv[4:],
         "--same-polygons" in sys.argv[4:])
