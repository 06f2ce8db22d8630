#!/usr/bin/env python3
"""Checks a TernwickRange picture: well-formed XML, self-contained, and holding the
expected elements.   check_svg.py picture.svg patch_count title_part [--y-up]"""
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.w3.org/2000/svg}"


def fail(message):
    sys.exit("check_svg: " + message)


def main(path, patch_count, title_part, y_up):
    text = open(path, encoding="utf-8").read()
    root = ET.fromstring(text)  # raises on malformed XML
    if root.tag != NS + "svg" or not root.get("viewBox"):
        fail("root is not an svg element with a viewBox")
    if "<script" in text or "href" in text or "@import" in text or "url(http" in text:
        fail("the picture refers to something outside itself")
    ids = {e.get("id"): e for e in root.iter() if e.get("id")}
    for wanted in ["title", "map-panel", "map-axes", "patches", "occupied", "mcp-first", "mcp-last",
                   "path-weighted", "path-low", "path-high", "time-panel", "series-total",
                   "series-mcp", "legend"]:
        if wanted not in ids:
            fail("no element with id " + wanted)
    if title_part not in "".join(ids["title"].itertext()):
        fail("title lacks " + title_part)
    dots = ids["patches"].findall(NS + "circle")
    if len(dots) != patch_count:
        fail("%d patch dots, want %d" % (len(dots), patch_count))
    if not ids["occupied"].findall(NS + "circle"):
        fail("no occupied patches drawn")
    if len(ids["mcp-last"].get("points").split()) < 3:
        fail("the last year's polygon has fewer than three corners")
    for series in ["series-total", "series-mcp"]:
        if not ids[series].get("d", "").startswith("M"):
            fail(series + " is empty")
    if not ids["path-weighted"].find(NS + "path").get("d", "").startswith("M"):
        fail("the weighted centroid path is empty")
    if len(ids["legend"].findall(NS + "g")) < 8:
        fail("the legend is incomplete")
    # y tick labels run down the left of the map: values grow downward unless --y-up.
    ticks = [(float(t.text), float(t.get("y"))) for t in ids["map-axes"].findall(NS + "text")
             if t.get("text-anchor") == "end"]
    ticks.sort()
    if len(ticks) < 2:
        fail("too few y ticks")
    downward = ticks[-1][1] > ticks[0][1]
    if downward == y_up:
        fail("map y grows the wrong way")
    print("svg ok: %d patches, %d ticks on y" % (len(dots), len(ticks)))


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), sys.argv[3], "--y-up" in sys.argv[4:])
