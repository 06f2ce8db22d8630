#!/usr/bin/env python3
"""How fast the interactive view draws: the page of a 2,000 patch x 200 year model in
headless Chromium, every year shown twice by script as playing does, the time of each
frame (drawn to the last pixel) measured by the page's clock. Headless Chromium draws in
software, without a graphics card, so a desktop browser does better.
    bench/html_benchmark.py    (after `cmake --preset release`; needs chromium)"""
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOOL = os.path.join(ROOT, "build", "release", "TernwickRange")

TIMING = """<script>
(function () {
  var v = window.ternwickView, D = JSON.parse(document.getElementById("ternwick-data").textContent);
  var times = [], map = document.getElementById("map"), time = document.getElementById("time");
  for (var round = 0; round < 2; round++) {
    D.years.forEach(function (y) {
      // Reading a pixel back makes the browser finish drawing the frame.
      var t = performance.now(); v.setYear(y);
      map.getContext("2d").getImageData(0, 0, 1, 1); time.getContext("2d").getImageData(0, 0, 1, 1);
      times.push(performance.now() - t);
    });
  }
  times.sort(function (a, b) { return a - b; });
  var mean = times.reduce(function (a, b) { return a + b; }, 0) / times.length;
  document.body.setAttribute("data-result", JSON.stringify({frames: times.length, mean: mean,
    p95: times[Math.floor(times.length * 0.95)], max: times[times.length - 1], median: times[Math.floor(times.length / 2)]}));
})();
</script>"""


def main():
    subprocess.run(["cmake", "--build", "--preset", "release"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    work = tempfile.mkdtemp()
    model = os.path.join(work, "model.mp")
    with open(model, "wb") as out:
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "generate_mp.py"), "--layout",
                        "--patches", "2000", "--years", "200", "--seed", "3"], stdout=out, check=True)
    page = os.path.join(work, "view.html")
    subprocess.run([TOOL, "--html", page, model, "1"], check=True, stdout=subprocess.DEVNULL)
    size = os.path.getsize(page)
    text = open(page, encoding="utf-8").read()
    script = max(len(s) for s in re.findall(r"<script>(.*?)</script>", text, re.S))
    timed = os.path.join(work, "timed.html")
    open(timed, "w", encoding="utf-8").write(text.replace("</body>", TIMING + "</body>", 1))
    dom = subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu",
                          "--virtual-time-budget=60000", "--dump-dom", "file://" + timed],
                         capture_output=True, text=True, timeout=300).stdout
    result = json.loads(re.search(r'data-result="([^"]*)"', dom).group(1).replace("&quot;", '"'))
    print("2000 patches x 200 years: page %.1f MB, script %.1f KB" % (size / 1e6, script / 1024))
    print("frames: %d; median %.1f ms, mean %.1f ms, 95th percentile %.1f ms, longest %.1f ms "
          "(%.0f frames a second on average)" % (result["frames"], result["median"], result["mean"],
                                                result["p95"], result["max"], 1000 / result["mean"]))


if __name__ == "__main__":
    main()
