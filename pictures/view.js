(function () {
  "use strict";
  var D = JSON.parse(document.getElementById("ternwick-data").textContent);
  var $ = function (id) { return document.getElementById(id); };
  var n = D.names.length, Y = D.years.length;
  $("title").textContent = D.title;
  document.title = D.title;
  $("file").textContent = "File: " + D.file;
  $("settings").textContent = D.settings;
  var map = $("map"), mc = map.getContext("2d"), time = $("time"), tc = time.getContext("2d");
  var slider = $("year-slider"), label = $("year-label"), play = $("play"), tip = $("tip");
  var GREEN = "#009E73", ORANGE = "#E69F00", BLUE = "#0072B2", VERMILLION = "#D55E00";

  // The map: one scale for both axes, the data centred.
  var L = 58, T = 12, W = map.width - L - 12, H = map.height - T - 44;
  var xl = Infinity, xh = -Infinity, yl = Infinity, yh = -Infinity, i;
  for (i = 0; i < n; i++) {
    var px = D.patches[2 * i], py = D.patches[2 * i + 1];
    if (px === null || py === null) continue;
    xl = Math.min(xl, px); xh = Math.max(xh, px); yl = Math.min(yl, py); yh = Math.max(yh, py);
  }
  if (!(xl <= xh)) { xl = 0; xh = 1; yl = 0; yh = 1; }
  if (xl === xh) { xl -= 1; xh += 1; }
  if (yl === yh) { yl -= 1; yh += 1; }
  var s = Math.min(W / ((xh - xl) * 1.1), H / ((yh - yl) * 1.1));
  var cx = (xl + xh) / 2, cy = (yl + yh) / 2;
  function MX(x) { return L + W / 2 + (x - cx) * s; }
  function MY(y) { return T + H / 2 + (D.yUp ? cy - y : y - cy) * s; }
  var largest = 0;
  for (i = 0; i < D.pop.length; i++) if (D.pop[i] !== null && D.pop[i] > largest) largest = D.pop[i];
  function R(v) { return 2.5 + 10 * Math.sqrt(largest > 0 ? Math.max(0, v) / largest : 0); }

  function niceStep(range, count) {
    if (!(range > 0)) return 1;
    var raw = range / count, m = Math.pow(10, Math.floor(Math.log10(raw))), r = raw / m;
    return (r < 1.5 ? 1 : r < 3 ? 2 : r < 7 ? 5 : 10) * m;
  }
  function ticks(low, high, step) {
    var out = [];
    for (var v = Math.ceil(low / step) * step; v <= high + step * 1e-9 && out.length < 50; v += step) out.push(v);
    return out;
  }
  // A tick's label: from a million on in millions ("2.5M"), from ten thousand on with
  // thousands separators ("12,500"), as in the picture.
  function fmt(v, step, values) {
    var largest = 0;
    values.forEach(function (t) { largest = Math.max(largest, Math.abs(t)); });
    var millions = largest >= 1e6;
    if (millions) { v /= 1e6; step /= 1e6; }
    var decimals = Math.max(millions ? 1 : 0, -Math.floor(Math.log10(step) + 1e-9));
    var text = v.toFixed(decimals);
    if (millions) return text + "M";
    if (largest < 1e4) return text;
    var parts = text.split(".");
    parts[0] = parts[0].replace(/\B(?=(\d{3})+(?!\d))/g, ",");
    return parts.join(".");
  }
  function labelTicks(low, high, step, draw) {
    var all = ticks(low, high, step);
    all.forEach(function (v) { draw(v, fmt(v, step, all)); });
  }

  // What does not change from year to year is drawn once.
  var base = document.createElement("canvas");
  base.width = map.width; base.height = map.height;
  (function () {
    var b = base.getContext("2d");
    b.fillStyle = "#fbfbf8"; b.fillRect(0, 0, base.width, base.height);
    b.strokeStyle = "#444"; b.strokeRect(L, T, W, H);
    b.fillStyle = "#333"; b.font = "11px sans-serif";
    var x0 = cx - W / 2 / s, x1 = cx + W / 2 / s, y0 = cy - H / 2 / s, y1 = cy + H / 2 / s;
    var sx = niceStep(x1 - x0, 6), sy = niceStep(y1 - y0, 6);
    b.textAlign = "center";
    labelTicks(x0, x1, sx, function (v, text) { b.fillText(text, MX(v), T + H + 14); });
    b.textAlign = "right";
    labelTicks(y0, y1, sy, function (v, text) { b.fillText(text, L - 5, MY(v) + 4); });
    b.textAlign = "center"; b.font = "12px sans-serif";
    b.fillText("x (" + D.unit + ")", L + W / 2, T + H + 32);
    b.save(); b.translate(14, T + H / 2); b.rotate(-Math.PI / 2);
    b.fillText("y (" + D.unit + (D.yUp ? ", up)" : ", down)"), 0, 0); b.restore();
    b.fillStyle = "#b0b0b0";
    for (i = 0; i < n; i++) {
      if (D.patches[2 * i] === null || D.patches[2 * i + 1] === null) continue;
      b.fillRect(MX(D.patches[2 * i]) - 1.5, MY(D.patches[2 * i + 1]) - 1.5, 3, 3);
    }
  })();

  var shown = 0, drawn = 0, playing = false;
  function polygon(flat, stroke, width, dash) {
    if (!flat || flat.length < 4) return;
    mc.beginPath();
    for (var j = 0; j < flat.length; j += 2) {
      if (j === 0) mc.moveTo(MX(flat[0]), MY(flat[1])); else mc.lineTo(MX(flat[j]), MY(flat[j + 1]));
    }
    mc.closePath(); mc.setLineDash(dash); mc.lineWidth = width; mc.strokeStyle = stroke; mc.stroke();
    mc.setLineDash([]);
  }
  function drawMap() {
    mc.drawImage(base, 0, 0);
    if (!Y) return;
    mc.save(); mc.beginPath(); mc.rect(L, T, W, H); mc.clip();
    polygon(D.hulls[shown], GREEN, 2.5, []);
    polygon(D.hulls[0], "#222", 1.5, [6, 4]);
    var off = shown * n;
    drawn = 0;
    mc.fillStyle = "rgba(0,158,115,0.35)"; mc.strokeStyle = "#00664a"; mc.lineWidth = 0.6;
    for (var j = 0; j < n; j++) {
      var v = D.pop[off + j];
      if (v === null || !(v > D.above) || D.patches[2 * j] === null || D.patches[2 * j + 1] === null) continue;
      mc.beginPath(); mc.arc(MX(D.patches[2 * j]), MY(D.patches[2 * j + 1]), R(v), 0, 2 * Math.PI);
      mc.fill(); mc.stroke(); drawn++;
    }
    // Each trail up to the shown year, fading towards its start.
    D.paths.forEach(function (p) {
      var last = null;
      mc.lineWidth = 2.2; mc.strokeStyle = p.colour; mc.lineCap = "round";
      for (var y = 0; y <= shown; y++) {
        var x1 = p.points[2 * y], y1 = p.points[2 * y + 1];
        if (x1 === null || y1 === null) { last = null; continue; }
        if (last) {
          mc.globalAlpha = 0.25 + 0.75 * (y / Math.max(1, shown));
          mc.beginPath(); mc.moveTo(MX(last[0]), MY(last[1])); mc.lineTo(MX(x1), MY(y1)); mc.stroke();
        }
        last = [x1, y1];
      }
      mc.globalAlpha = 1;
      if (last && p.points[2 * shown] !== null) {
        mc.beginPath(); mc.arc(MX(last[0]), MY(last[1]), 5, 0, 2 * Math.PI);
        mc.fillStyle = p.colour; mc.fill(); mc.lineWidth = 1.5; mc.strokeStyle = "#fff"; mc.stroke();
      }
    });
    mc.restore();
  }

  // Two time panels on one year axis, with a cursor at the shown year.
  // The right margin holds half of the last year's label.
  var TL = 64, TW = time.width - TL - 24, panels = [
    { title: "Total population (individuals)", values: D.total, colour: ORANGE, top: 24, height: 220 },
    { title: "Area of the minimum convex polygon (" + D.unit + "\u00b2)", values: D.area, colour: BLUE,
      top: 300, height: 210 }];
  // The red-list category of each year as a band under the total panel (null: not
  // judged), in the picture's colours: none, VU, EN, CR.
  var THREAT = ["#60C659", "#F9E814", "#FC7F3F", "#D81E05"], THREAT_NAMES = ["none", "VU", "EN", "CR"];
  function drawThreat() {
    if (!D.threat || !Y) return;
    var top = panels[0].top + panels[0].height + 8, half = 0.5 / Math.max(1, lastYear - first) * TW;
    for (var j = 0; j < Y; j++) {
      if (D.threat[j] === null) continue;
      var x0 = Math.max(TL, TX(D.years[j]) - half), x1 = Math.min(TL + TW, TX(D.years[j]) + half);
      tc.fillStyle = THREAT[D.threat[j]]; tc.fillRect(x0, top, Math.max(0.5, x1 - x0), 10);
    }
    tc.strokeStyle = "#444"; tc.lineWidth = 0.5; tc.strokeRect(TL, top, TW, 10);
    tc.fillStyle = "#333"; tc.font = "11px sans-serif"; tc.textAlign = "left";
    var x = TL;
    tc.fillText("red-list category:", x, top + 24); x += 100;
    THREAT_NAMES.forEach(function (name, level) {
      tc.fillStyle = THREAT[level]; tc.fillRect(x, top + 15, 10, 10);
      tc.fillStyle = "#333"; tc.fillText(name, x + 14, top + 24); x += level === 0 ? 50 : 40;
    });
  }
  var first = Y ? D.years[0] : 0, lastYear = Y ? D.years[Y - 1] : 1;
  function TX(year) { return TL + (year - first) / Math.max(1, lastYear - first) * TW; }
  function drawTime() {
    tc.fillStyle = "#fff"; tc.fillRect(0, 0, time.width, time.height);
    panels.forEach(function (p, index) {
      var high = 0;
      p.values.forEach(function (v) { if (v !== null && v > high) high = v; });
      high = high > 0 ? high * 1.05 : 1;
      var PY = function (v) { return p.top + p.height - v / high * p.height; };
      tc.fillStyle = "#fbfbf8"; tc.fillRect(TL, p.top, TW, p.height);
      tc.strokeStyle = "#444"; tc.lineWidth = 1; tc.strokeRect(TL, p.top, TW, p.height);
      tc.fillStyle = "#222"; tc.font = "bold 12px sans-serif"; tc.textAlign = "left";
      tc.fillText(p.title, TL, p.top - 7);
      tc.font = "11px sans-serif"; tc.textAlign = "right";
      var step = niceStep(high, 4);
      labelTicks(0, high, step, function (v, text) { tc.fillText(text, TL - 5, PY(v) + 4); });
      var ys = niceStep(lastYear - first, 5);
      tc.textAlign = "center";
      if (index === panels.length - 1) {
        // The first and last year, and the steps between that keep clear of them.
        var yearStep = Math.max(1, ys), years = [first];
        ticks(first, lastYear, yearStep).forEach(function (v) {
          if (v - first >= yearStep * 0.6 && lastYear - v >= yearStep * 0.6) years.push(v);
        });
        if (lastYear > first) years.push(lastYear);
        years.forEach(function (v) { tc.fillText(String(v), TX(v), p.top + p.height + 14); });
        tc.font = "12px sans-serif"; tc.fillText("year", TL + TW / 2, p.top + p.height + 32);
      }
      tc.beginPath(); tc.strokeStyle = p.colour; tc.lineWidth = 2;
      var pen = false;
      for (var j = 0; j < Y; j++) {
        var v = p.values[j];
        if (v === null) { pen = false; continue; }
        if (pen) tc.lineTo(TX(D.years[j]), PY(v)); else tc.moveTo(TX(D.years[j]), PY(v));
        pen = true;
      }
      tc.stroke();
      if (!Y) return;
      tc.beginPath(); tc.strokeStyle = "#222"; tc.lineWidth = 1; tc.setLineDash([3, 3]);
      tc.moveTo(TX(D.years[shown]), p.top); tc.lineTo(TX(D.years[shown]), p.top + p.height);
      tc.stroke(); tc.setLineDash([]);
    });
    drawThreat();
  }

  // The risk of decline, when the file holds its results: the risk curve, and the time
  // to quasi-extinction with a cursor at the shown year.
  var risk = $("risk"), rc = risk.getContext("2d"), riskPanels = [];
  if (D.risk) riskPanels.push({ title: "Risk of falling below a threshold", xs: D.risk.thresholds,
    shares: D.risk.shares, label: "threshold (individuals)", top: 24 });
  if (D.crossing) riskPanels.push({ title: "Quasi-extinction by year (below " + D.crossing.threshold + ")",
    xs: D.crossing.years, shares: D.crossing.shares, label: "year", top: 310, cursor: true });
  risk.hidden = riskPanels.length === 0;
  function drawRisk() {
    if (!riskPanels.length) return;
    rc.fillStyle = "#fff"; rc.fillRect(0, 0, risk.width, risk.height);
    var RL = 44, RW = risk.width - RL - 24, RH = 210;
    riskPanels.forEach(function (p) {
      var low = Infinity, high = -Infinity;
      p.xs.forEach(function (x) { if (x !== null) { low = Math.min(low, x); high = Math.max(high, x); } });
      if (!(high > low)) high = low + 1;
      var RX = function (x) { return RL + (x - low) / (high - low) * RW; };
      var RY = function (v) { return p.top + RH - v * RH; };
      rc.fillStyle = "#fbfbf8"; rc.fillRect(RL, p.top, RW, RH);
      rc.strokeStyle = "#444"; rc.lineWidth = 1; rc.strokeRect(RL, p.top, RW, RH);
      rc.fillStyle = "#222"; rc.font = "bold 12px sans-serif"; rc.textAlign = "left";
      rc.fillText(p.title, 8, p.top - 7);
      rc.font = "11px sans-serif"; rc.textAlign = "right";
      [0, 0.25, 0.5, 0.75, 1].forEach(function (v) { rc.fillText(v.toFixed(2), RL - 5, RY(v) + 4); });
      rc.textAlign = "center";
      labelTicks(low, high, niceStep(high - low, 4), function (v, text) {
        rc.fillText(text, RX(v), p.top + RH + 14);
      });
      rc.font = "12px sans-serif"; rc.fillText(p.label, RL + RW / 2, p.top + RH + 32);
      rc.beginPath(); rc.strokeStyle = VERMILLION; rc.lineWidth = 2;
      var pen = false;
      for (var i = 0; i < p.xs.length; i++) {
        var v = p.shares[i];
        if (v === null || p.xs[i] === null) { pen = false; continue; }
        var next = i + 1 < p.xs.length && p.xs[i + 1] !== null ? p.xs[i + 1] : p.xs[i];
        if (pen) rc.lineTo(RX(p.xs[i]), RY(v)); else rc.moveTo(RX(p.xs[i]), RY(v));
        rc.lineTo(RX(next), RY(v));
        pen = true;
      }
      rc.stroke();
      if (p.cursor && Y) {
        var at = Math.max(low, Math.min(high, D.years[shown]));
        rc.beginPath(); rc.strokeStyle = "#222"; rc.lineWidth = 1; rc.setLineDash([3, 3]);
        rc.moveTo(RX(at), p.top); rc.lineTo(RX(at), p.top + RH); rc.stroke(); rc.setLineDash([]);
      }
    });
  }

  function show(index) {
    shown = Math.max(0, Math.min(Y - 1, index));
    slider.value = String(shown);
    label.textContent = Y ? String(D.years[shown]) : "no years";
    drawMap(); drawTime(); drawRisk();
  }
  slider.max = String(Math.max(0, Y - 1));
  slider.addEventListener("input", function () { show(Number(slider.value)); });

  // Playing shows a year a frame, no faster than twenty years a second.
  var lastStep = 0;
  function frame(now) {
    if (!playing) return;
    if (now - lastStep >= 50) {
      lastStep = now;
      if (shown >= Y - 1) { playing = false; play.textContent = "Play"; return; }
      show(shown + 1);
    }
    requestAnimationFrame(frame);
  }
  play.addEventListener("click", function () {
    playing = !playing;
    play.textContent = playing ? "Pause" : "Play";
    if (playing) {
      if (shown >= Y - 1) show(0);
      requestAnimationFrame(frame);
    }
  });

  // The patch under the pointer: its name, place and population in the shown year.
  map.addEventListener("mousemove", function (e) {
    // In the canvas's own pixels, which the page may draw smaller.
    var r = map.getBoundingClientRect(), mx = (e.clientX - r.left) * map.width / r.width,
      my = (e.clientY - r.top) * map.height / r.height;
    var best = -1, bestDistance = 100;
    for (var j = 0; j < n; j++) {
      if (D.patches[2 * j] === null || D.patches[2 * j + 1] === null) continue;
      var dx = MX(D.patches[2 * j]) - mx, dy = MY(D.patches[2 * j + 1]) - my, d = dx * dx + dy * dy;
      if (d < bestDistance) { bestDistance = d; best = j; }
    }
    if (best < 0 || !Y) { tip.style.display = "none"; return; }
    var v = D.pop[shown * n + best], text = D.names[best] + "\nx " + D.patches[2 * best] +
      ", y " + D.patches[2 * best + 1] + "\n" + D.years[shown] + ": population " +
      (v === null ? "none" : v);
    if (D.sd.length && D.sd[shown * n + best] !== null) text += ", sd " + D.sd[shown * n + best];
    tip.textContent = text; tip.style.display = "block";
    tip.style.left = (e.clientX + 14) + "px"; tip.style.top = (e.clientY + 10) + "px";
  });
  map.addEventListener("mouseleave", function () { tip.style.display = "none"; });

  var legend = [["#b0b0b0", "patch"], ["rgba(0,158,115,0.6)", "occupied (circle area ~ population)"],
    [GREEN, "MCP of the shown year"], ["#222", "MCP of the first year (dashed)"]];
  D.paths.forEach(function (p) { legend.push([p.colour, p.label + " and its trail"]); });
  legend.forEach(function (entry) {
    var span = document.createElement("span"), swatch = document.createElement("i");
    swatch.style.background = entry[0]; span.appendChild(swatch);
    span.appendChild(document.createTextNode(entry[1])); $("legend").appendChild(span);
  });
  // The size key: reference circles drawn as on the map, for the largest population of
  // any year rounded down to one digit, its half and its tenth.
  if (largest > 0) {
    var m = Math.pow(10, Math.floor(Math.log10(largest))), top = Math.floor(largest / m) * m;
    var keys = [top];
    if (top / 2 >= m / 10) keys.push(top / 2);
    if (top / 10 >= m / 100) keys.push(top / 10);
    var key = document.createElement("canvas"), k = key.getContext("2d"), kx = 22;
    key.id = "size-key"; key.width = 260; key.height = 46;
    key.style.border = "none"; key.style.background = "none"; key.style.verticalAlign = "middle";
    k.font = "11px sans-serif"; k.textAlign = "center";
    keys.forEach(function (v) {
      var r = R(v);
      k.beginPath(); k.arc(kx + r, 29 - r, r, 0, 2 * Math.PI);
      k.fillStyle = "rgba(0,158,115,0.35)"; k.fill();
      k.strokeStyle = "#00664a"; k.lineWidth = 0.6; k.stroke();
      k.fillStyle = "#222";
      k.fillText(v >= 1e6 ? v / 1e6 + "M" : v.toLocaleString("en-US"), kx + r, 43);
      kx += 2 * r + 44;
    });
    var sizes = document.createElement("span");
    sizes.appendChild(document.createTextNode("population (circle area): "));
    sizes.appendChild(key); $("legend").appendChild(sizes);
  }

  window.ternwickView = {
    setYear: function (year) {
      var index = D.years.indexOf(year);
      if (index < 0) throw new Error("The view has no year " + year);
      show(index);
    },
    year: function () { return Y ? D.years[shown] : null; },
    drawnPatches: function () { return drawn; },
    // Where the map point (x, y) is drawn, in the map canvas's own pixels.
    screenPoint: function (x, y) { return [MX(x), MY(y)]; }
  };
  show(0);
})();
