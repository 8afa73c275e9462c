// The report page's own drawing: reads the embedded figures, builds the tables with text nodes
// (never markup from the figures), draws the charts with uPlot and the heatmaps on a canvas. Every
// number it writes is in one form whatever the browser's language: a point for the decimals and no
// grouping, as the text files write them. Opened with the fragment #check (as the browser tests
// open it), it also collects the page's errors and the texts drawn on its canvases and, when every
// chart is drawn, says so: the element #drawn-report holds what each chart drew (its points, the
// pixels of its colours and the points found drawn where they lie), and the root element's
// data-drawn attribute is set. A reader's page does neither: its console and its canvases stay its
// own.
(function () {
  "use strict";
  var checking = window.location.hash === "#check";
  var errors = [];
  var drawnTexts = {};
  var drawnTextCount = 0;
  if (checking) {
    window.addEventListener("error", function (event) {
      errors.push(String(event.message) + (event.error && event.error.stack ? " " + event.error.stack : ""));
    });
    var consoleError = console.error;
    console.error = function () {
      errors.push(Array.prototype.join.call(arguments, " "));
      consoleError.apply(console, arguments);
    };
    var fillText = CanvasRenderingContext2D.prototype.fillText;
    CanvasRenderingContext2D.prototype.fillText = function (text) {
      var key = String(text);
      if (!drawnTexts.hasOwnProperty(key) && drawnTextCount < 4000) {
        drawnTexts[key] = true;
        drawnTextCount++;
      }
      return fillText.apply(this, arguments);
    };
  }

  // Read and Write, and the timeline's percentiles in colours of their own (none near Read's blue
  // or Write's red); Write's lines dashed, as their legend markers show.
  var colours = { Read: "#1f77b4", Write: "#d62728", All: "#2ca02c" };
  var percentileColours = ["#bcbd22", "#ff7f0e", "#9467bd", "#8c564b"];
  var driveColours = ["#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd", "#8c564b", "#e377c2", "#17becf",
                      "#bcbd22", "#000000"];
  var grey = "#b4b4b4";
  // The timeline's steady part: a pale green behind the lines, far from every series' colour.
  var steadyShade = "#dcefdc";
  var page = document.getElementById("page");
  var charts = [];
  var downloads = {};
  var resizers = [];
  var waiting = 0;
  var undrawn = {};

  function element(tag, text, className) {
    var node = document.createElement(tag);
    if (text !== undefined && text !== null) node.textContent = String(text);
    if (className) node.className = className;
    return node;
  }
  function section(title, note) {
    var box = element("section");
    box.appendChild(element("h2", title));
    if (note) box.appendChild(element("p", note, "note"));
    page.appendChild(box);
    return box;
  }
  // A number as the text files write one: a point for the decimals, no grouping, whatever the
  // browser's language (never toLocaleString nor Intl).
  function num(value) {
    if (value === null || value === undefined || isNaN(value)) return "-";
    return String(Number(Number(value).toPrecision(12)));
  }
  function sig(value, digits) {
    if (value === null || value === undefined || isNaN(value)) return "-";
    return String(Number(Number(value).toPrecision(digits)));
  }
  function fixed(value, decimals) {
    return value === null || value === undefined ? "-" : Number(value).toFixed(decimals);
  }
  function counted(n, one, many) { return num(n) + " " + (n === 1 ? one : many); }
  function width() { return Math.max(300, Math.min(1100, (page.clientWidth || 1000) - 20)); }
  function axisValues(u, splits) {
    return splits.map(function (v) { return v === null || v === undefined ? "" : sig(v, 6); });
  }
  // A y axis as wide as its longest value, so that no value runs into the axis's label.
  function axisSize(u, values) {
    if (!values) return 50;
    var longest = 0;
    for (var i = 0; i < values.length; i++) longest = Math.max(longest, values[i] ? String(values[i]).length : 0);
    return Math.ceil(longest * 7.5) + 20;
  }
  function nonNull(values) {
    var n = 0;
    for (var i = 0; i < values.length; i++) if (values[i] !== null && values[i] !== undefined) n++;
    return n;
  }
  // Round steps of 1, 2 or 5 times a power of ten from `min` to `max`, about `count` of them.
  function niceTicks(min, max, count) {
    if (!(max > min)) return [min];
    var raw = (max - min) / count, power = Math.pow(10, Math.floor(Math.log(raw) / Math.LN10));
    var step = raw / power < 1.5 ? power : raw / power < 3.5 ? 2 * power : raw / power < 7.5 ? 5 * power : 10 * power;
    var ticks = [];
    for (var t = Math.ceil(min / step - 1e-9) * step; t <= max + step * 1e-9; t += step) ticks.push(Number(t.toPrecision(12)));
    return ticks;
  }
  function rgbOf(colour) {
    return [parseInt(colour.substr(1, 2), 16), parseInt(colour.substr(3, 2), 16), parseInt(colour.substr(5, 2), 16)];
  }

  // Pixels of the canvas in a series' colour: the series was drawn when there are some.
  function pixelsOf(canvas, colour) {
    var c = rgbOf(colour);
    var data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    var n = 0;
    for (var i = 0; i < data.length; i += 4) {
      if (data[i + 3] > 100 && Math.abs(data[i] - c[0]) < 40 && Math.abs(data[i + 1] - c[1]) < 40 && Math.abs(data[i + 2] - c[2]) < 40) n++;
    }
    return n;
  }
  // Whether the canvas has a pixel of `colour` within `radius` of (x, y), in canvas pixels.
  function colourNear(image, w, h, x, y, radius, c) {
    for (var dy = -radius; dy <= radius; dy++) {
      for (var dx = -radius; dx <= radius; dx++) {
        var px = Math.round(x) + dx, py = Math.round(y) + dy;
        if (px < 0 || py < 0 || px >= w || py >= h) continue;
        var i = (py * w + px) * 4;
        if (image[i + 3] > 100 && Math.abs(image[i] - c[0]) < 40 && Math.abs(image[i + 1] - c[1]) < 40 && Math.abs(image[i + 2] - c[2]) < 40) return true;
      }
    }
    return false;
  }
  function paintedPixels(canvas) {
    var data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    var n = 0;
    for (var i = 3; i < data.length; i += 4) if (data[i] > 0) n++;
    return n;
  }

  var finished = false;
  function finish() {
    if (!checking || finished) return;
    finished = true;
    var report = { errors: errors, charts: [] };
    for (var i = 0; i < charts.length; i++) {
      try {
        report.charts.push(charts[i].check());
      } catch (error) {
        errors.push("checking a chart: " + String(error && error.stack ? error.stack : error));
      }
    }
    // What the page drew, its canvases' texts a line each, its language and its downloads' texts.
    var parts = [["drawn-report", JSON.stringify(report)], ["drawn-texts", Object.keys(drawnTexts).join("\n")],
                 ["drawn-language", navigator.language]];
    for (var name in downloads) if (downloads.hasOwnProperty(name)) parts.push(["download:" + name, downloads[name]]);
    for (i = 0; i < parts.length; i++) {
      var out = element("pre", parts[i][1]);
      out.id = parts[i][0];
      out.hidden = true;
      document.body.appendChild(out);
    }
    document.documentElement.setAttribute("data-drawn", errors.length === 0 ? "yes" : "with-errors");
  }
  function oneDrawn() {
    waiting--;
    if (waiting === 0) setTimeout(finish, 0);
  }

  // Charts that share the cursor and the time axis's zoom: the timeline's uPlot charts and its
  // heatmap.
  function linkedGroup(key) { return { key: key, plots: [], heatmaps: [], busy: false }; }
  function zoomGroup(group, min, max, from) {
    if (group.busy) return;
    group.busy = true;
    for (var i = 0; i < group.plots.length; i++) {
      if (group.plots[i] !== from) group.plots[i].setScale("x", { min: min, max: max });
    }
    for (i = 0; i < group.heatmaps.length; i++) if (group.heatmaps[i] !== from) group.heatmaps[i].setRange(min, max);
    group.busy = false;
  }

  // A uPlot chart; `series` each {label, colour, values, dash, width, show, value}; once drawn it
  // counts as drawn. options.draw(u) draws on top of the series (the histogram's bars and marks).
  function lineChart(box, name, title, xs, series, options) {
    options = options || {};
    var holder = element("div", null, "chart");
    box.appendChild(holder);
    if (xs.length === 0) {
      holder.appendChild(element("p", "No figures to draw.", "note"));
      return null;
    }
    var data = [xs];
    var xValue = options.xValue || function (u, v) { return v === null || v === undefined ? "-" : num(v); };
    var uSeries = [{ label: options.xLabel || "x", value: xValue }];
    for (var i = 0; i < series.length; i++) {
      data.push(series[i].values);
      uSeries.push({
        label: series[i].label, stroke: series[i].colour, width: series[i].width || 1.5, spanGaps: !!options.spanGaps,
        dash: series[i].dash, show: series[i].show !== false,
        paths: options.paths ? options.paths() : undefined,
        points: { show: options.points !== undefined ? options.points : xs.length < 60, size: 7, fill: series[i].colour },
        value: series[i].value || options.yValue || function (u, v) { return v === null || v === undefined ? "-" : num(v); }
      });
    }
    var drawn = false;
    undrawn[name] = true;
    var group = options.group;
    var height = options.height || 320;
    waiting++;
    var hooks = {
      drawClear: [function (u) { if (options.shade) drawShade(u, options.shade); }],
      draw: [function (u) {
        if (options.draw) options.draw(u);
        if (!drawn) { drawn = true; delete undrawn[name]; oneDrawn(); }
      }]
    };
    if (group) {
      hooks.setScale = [function (u, key) {
        if (key === "x") zoomGroup(group, u.scales.x.min, u.scales.x.max, u);
      }];
      hooks.setCursor = [function (u) {
        var at = u.cursor.left !== null && u.cursor.left >= 0 ? u.posToVal(u.cursor.left, "x") : null;
        for (var h = 0; h < group.heatmaps.length; h++) group.heatmaps[h].showCursor(at);
      }];
    }
    var xScale = { time: false, distr: options.logX ? 3 : 1 };
    if (options.xRange) xScale.range = options.xRange;
    var plot = new uPlot({
      title: title, width: width(), height: height,
      scales: { x: xScale, y: { distr: options.logY ? 3 : 1, range: options.yRange } },
      axes: [{ label: options.xLabel, values: options.xValues || axisValues, splits: options.xSplits, size: 50 },
             { label: options.yLabel, size: axisSize, values: axisValues }],
      legend: { markers: { dash: function (u, i) { return u.series[i].dash ? "dashed" : "solid"; } } },
      series: uSeries,
      cursor: group ? { sync: { key: group.key }, drag: { x: true, y: false } } : { drag: { x: true, y: true } },
      hooks: hooks
    }, data, holder);
    if (group) group.plots.push(plot);
    resizers.push(function () { plot.setSize({ width: width(), height: height }); });
    charts.push({
      check: function () {
        var result = { name: name, points: [], pixels: [], placed: [], extent: [] };
        var canvas = plot.ctx.canvas;
        var image = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        for (var i = 0; i < series.length; i++) {
          result.points.push(nonNull(series[i].values));
          result.pixels.push(pixelsOf(canvas, series[i].colour));
          // The points drawn where they lie: a pixel of the series' colour at the point, or (a bar)
          // just below it.
          var placed = 0, c = rgbOf(series[i].colour), scale = plot.series[i + 1].scale;
          for (var k = 0; k < xs.length; k++) {
            var v = series[i].values[k];
            if (v === null || v === undefined) continue;
            var py = plot.valToPos(v, scale, true);
            // A point of another series at the same place (give or take 5 pixels) may lie over it:
            // either colour will do.
            var found = false;
            for (var o = 0; o < series.length && !found; o++) {
              var oc = rgbOf(series[o].colour);
              if (options.span) {
                // A bar: a bar's colour in its span (give or take a pixel) just below its top. The
                // higher bars are drawn first, so that only a bar as high may stand over it there,
                // a neighbour's in the same pixels.
                var edges = options.span(k);
                var from = plot.valToPos(edges[0], "x", true), to = plot.valToPos(edges[1], "x", true);
                if (!isFinite(from)) from = plot.bbox.left;
                for (var y = Math.round(py); y <= Math.round(py) + 3 && !found; y++) {
                  for (var x = Math.round(from) - 1; x <= Math.max(Math.round(from) + 1, Math.round(to)) + 1 && !found; x++) {
                    found = colourNear(image, canvas.width, canvas.height, x, y, 0, oc);
                  }
                }
              } else {
                var w = series[o].values[k];
                if (o !== i && (w === null || w === undefined || Math.abs(plot.valToPos(w, scale, true) - py) > 5)) continue;
                found = colourNear(image, canvas.width, canvas.height, plot.valToPos(xs[k], "x", true), py, 3, oc);
              }
            }
            if (found) placed++;
          }
          result.placed.push(placed);
          // Where the series' colour lies along the time axis in the plot: the first and the last
          // such time.
          if (options.extent) {
            var first = -1, last = -1, top = Math.round(plot.bbox.top), height = Math.round(plot.bbox.height);
            for (var px = Math.round(plot.bbox.left); px < plot.bbox.left + plot.bbox.width; px++) {
              for (var py2 = top; py2 < top + height; py2++) {
                var at = (py2 * canvas.width + px) * 4;
                if (image[at + 3] > 100 && Math.abs(image[at] - c[0]) < 40 && Math.abs(image[at + 1] - c[1]) < 40 &&
                    Math.abs(image[at + 2] - c[2]) < 40) {
                  if (first < 0) first = px;
                  last = px;
                  break;
                }
              }
            }
            result.extent.push(first < 0 ? null : [plot.posToVal(first, "x", true), plot.posToVal(last + 1, "x", true)]);
          }
        }
        result.scales = [plot.scales.x.min, plot.scales.x.max, plot.scales.y.min, plot.scales.y.max];
        result.shade = shadedRange(plot, image);
        return result;
      }
    });
    return plot;
  }

  // The x range [from, to) shaded behind a chart's lines, clipped to its plot.
  function drawShade(u, shade) {
    var left = Math.max(u.valToPos(shade.from, "x", true), u.bbox.left);
    var right = Math.min(u.valToPos(shade.to, "x", true), u.bbox.left + u.bbox.width);
    if (!(right > left)) return;
    u.ctx.save();
    u.ctx.fillStyle = steadyShade;
    u.ctx.fillRect(left, u.bbox.top, right - left, u.bbox.height);
    u.ctx.restore();
  }
  // Where the shade's colour lies along the x axis in the plot: [from, to) in x's units, or null.
  function shadedRange(plot, image) {
    var canvas = plot.ctx.canvas, c = rgbOf(steadyShade), first = -1, last = -1;
    var top = Math.round(plot.bbox.top), bottom = top + Math.round(plot.bbox.height);
    for (var px = Math.round(plot.bbox.left); px < plot.bbox.left + plot.bbox.width; px++) {
      for (var py = top; py < bottom; py++) {
        var at = (py * canvas.width + px) * 4;
        if (image[at + 3] > 200 && Math.abs(image[at] - c[0]) < 24 && Math.abs(image[at + 1] - c[1]) < 24 &&
            Math.abs(image[at + 2] - c[2]) < 24) {
          if (first < 0) first = px;
          last = px;
          break;
        }
      }
    }
    return first < 0 ? null : [plot.posToVal(first, "x", true), plot.posToVal(last + 1, "x", true)];
  }

  // A colour of the heatmaps' scale: 0 the fewest (blue) to 1 the most (red).
  function shadeColour(shade) {
    return "hsl(" + (240 - 240 * shade).toFixed(1) + ",85%," + (70 - 25 * shade).toFixed(1) + "%)";
  }
  // The heatmaps' colour key at the canvas's right, from `low` to `high` on a log scale.
  function colourKey(ctx, x, top, h, low, high, unit) {
    for (var y = 0; y < h; y++) {
      ctx.fillStyle = shadeColour(1 - y / (h - 1));
      ctx.fillRect(x, top + y, 14, 1);
    }
    ctx.strokeStyle = "#000000";
    ctx.strokeRect(x, top, 14, h);
    ctx.fillStyle = "#000000";
    ctx.textAlign = "left";
    for (var t = 0; t <= 4; t++) {
      var value = high > low ? low * Math.pow(high / low, 1 - t / 4) : high;
      ctx.fillText(sig(value, 3), x + 18, top + h * t / 4 + 4);
    }
    ctx.fillText(unit, x, top + h + 14);
  }

  // The latency heatmap: x the time (the histogram log's windows, merged in columns), y the latency
  // bands on a log axis, colour the commands (log scale, with its key); the pointer shows a cell's
  // figures. It shares the timeline charts' cursor and zoom: drag to zoom, double-click to reset.
  function heatmap(box, name, heat, group, fullRange) {
    var holder = element("div", null, "chart heatmap");
    box.appendChild(holder);
    var columns = heat.column_count, edges = heat.band_edges_ms, cells = heat.columns;
    var lowBand = edges.length, highBand = -1, most = 0, cellCount = 0;
    for (var c = 0; c < cells.length; c++) {
      for (var k = 1; k < cells[c].length; k += 2) {
        lowBand = Math.min(lowBand, cells[c][k]);
        highBand = Math.max(highBand, cells[c][k]);
        most = Math.max(most, cells[c][k + 1]);
        cellCount++;
      }
    }
    if (cellCount === 0) {
      holder.appendChild(element("p", "No commands in the timeline's windows.", "note"));
      return;
    }
    lowBand = Math.max(0, lowBand - 1);
    highBand = Math.min(edges.length - 2, highBand + 1);
    var canvas = document.createElement("canvas");
    holder.appendChild(canvas);
    var readout = element("p", "Point at a cell for its figures; drag to zoom, double-click to reset.", "readout");
    holder.appendChild(readout);
    var ctx = canvas.getContext("2d");
    var h = 300, left = 90, right = 90, bottom = 30, top = 10, bands = highBand - lowBand + 1;
    var seconds = heat.window_s * heat.windows_per_column;
    var full = fullRange || [0, columns * seconds];
    var state = { min: full[0], max: full[1], cursor: null, dragFrom: null };
    var lookup = {};
    for (c = 0; c < cells.length; c++) {
      for (k = 1; k < cells[c].length; k += 2) lookup[cells[c][0] + ":" + cells[c][k]] = cells[c][k + 1];
    }
    function plotW() { return canvas.width - left - right; }
    function xOf(t) { return left + (t - state.min) / (state.max - state.min) * plotW(); }
    function timeOf(x) { return state.min + (x - left) / plotW() * (state.max - state.min); }
    function draw() {
      var w = width();
      if (canvas.width !== w) canvas.width = w;
      canvas.height = h;
      var plotH = h - bottom - top, cellH = plotH / bands;
      ctx.fillStyle = "#ffffff";
      ctx.fillRect(0, 0, w, h);
      ctx.save();
      ctx.beginPath();
      ctx.rect(left, top, plotW(), plotH);
      ctx.clip();
      for (var c = 0; c < cells.length; c++) {
        var column = cells[c][0], x0 = xOf(column * seconds), x1 = xOf((column + 1) * seconds);
        if (x1 < left || x0 > left + plotW()) continue;
        for (var k = 1; k < cells[c].length; k += 2) {
          var band = cells[c][k], count = cells[c][k + 1];
          ctx.fillStyle = shadeColour(most > 1 ? Math.log(count) / Math.log(most) : 1);
          ctx.fillRect(x0, top + (highBand - band) * cellH, Math.max(1, x1 - x0), Math.max(1, cellH));
        }
      }
      if (state.cursor !== null && state.cursor >= state.min && state.cursor <= state.max) {
        ctx.strokeStyle = "#000000";
        ctx.setLineDash([4, 3]);
        ctx.beginPath();
        ctx.moveTo(xOf(state.cursor), top);
        ctx.lineTo(xOf(state.cursor), top + plotH);
        ctx.stroke();
        ctx.setLineDash([]);
      }
      ctx.restore();
      ctx.fillStyle = "#000000";
      ctx.font = "11px sans-serif";
      ctx.textAlign = "right";
      for (var b = lowBand; b <= highBand + 1; b += Math.max(1, Math.round(bands / 8))) {
        ctx.fillText(sig(edges[b], 3) + " ms", left - 4, top + (highBand + 1 - b) * cellH + 4);
      }
      ctx.textAlign = "center";
      var ticks = niceTicks(state.min, state.max, Math.max(2, Math.floor(plotW() / 110)));
      for (var t = 0; t < ticks.length; t++) ctx.fillText(num(ticks[t]) + " s", xOf(ticks[t]), h - 10);
      ctx.strokeStyle = "#000000";
      ctx.strokeRect(left, top, plotW(), plotH);
      colourKey(ctx, w - right + 14, top, plotH - 12, 1, most, "commands");
    }
    draw();
    resizers.push(draw);
    function at(event) {
      var rect = canvas.getBoundingClientRect();
      return { x: (event.clientX - rect.left) * canvas.width / rect.width, y: (event.clientY - rect.top) * canvas.height / rect.height };
    }
    canvas.addEventListener("mousemove", function (event) {
      var p = at(event), plotH = h - bottom - top, cellH = plotH / bands;
      var t = timeOf(p.x), col = Math.floor(t / seconds), bd = highBand - Math.floor((p.y - top) / cellH);
      if (p.x < left || p.x > left + plotW() || col < 0 || col >= columns || bd < lowBand || bd > highBand) return;
      var n = lookup[col + ":" + bd] || 0;
      readout.textContent = "from " + num(col * seconds) + " s to " + num((col + 1) * seconds) + " s, " + num(edges[bd]) +
        " ms to " + num(edges[bd + 1]) + " ms: " + counted(n, "command", "commands");
      if (group) {
        for (var i = 0; i < group.plots.length; i++) {
          var u = group.plots[i];
          u.setCursor({ left: u.valToPos(t, "x"), top: u.cursor.top > 0 ? u.cursor.top : 10 });
        }
      }
      me.showCursor(t);
    });
    canvas.addEventListener("mousedown", function (event) { state.dragFrom = timeOf(at(event).x); });
    canvas.addEventListener("mouseup", function (event) {
      var from = state.dragFrom, to = timeOf(at(event).x);
      state.dragFrom = null;
      if (from === null || Math.abs(xOf(to) - xOf(from)) < 5) return;
      me.setRange(Math.min(from, to), Math.max(from, to));
      if (group) zoomGroup(group, state.min, state.max, me);
    });
    canvas.addEventListener("dblclick", function () {
      me.setRange(full[0], full[1]);
      if (group) zoomGroup(group, full[0], full[1], me);
    });
    var me = {
      setRange: function (min, max) { if (max > min) { state.min = min; state.max = max; draw(); } },
      showCursor: function (t) { if (state.cursor !== t) { state.cursor = t; draw(); } }
    };
    if (group) group.heatmaps.push(me);
    charts.push({
      check: function () { return { name: name, points: [cellCount], pixels: [paintedPixels(canvas)], placed: [] }; }
    });
  }

  // Many drives' p99.9 over time: a row a drive, x the seconds of its runs of windows, colour the
  // p99.9 (log scale, blue the lowest, red the highest, with its key); a run without a p99.9 stays
  // blank. The pointer shows a cell's drive, time and figure.
  function drivesHeatmap(box, name, drives) {
    var holder = element("div", null, "chart heatmap");
    box.appendChild(holder);
    var rows = [], low = Infinity, high = 0, span = 0, cellCount = 0;
    for (var i = 0; i < drives.length; i++) {
      var s = drives[i].series;
      if (s === null) continue;
      rows.push({ drive: drives[i].drive, s: s });
      span = Math.max(span, s.p99_9_ms.length * s.point_s);
      for (var k = 0; k < s.p99_9_ms.length; k++) {
        var v = s.p99_9_ms[k];
        if (v === null || !(v > 0)) continue;
        low = Math.min(low, v);
        high = Math.max(high, v);
        cellCount++;
      }
    }
    if (cellCount === 0) {
      holder.appendChild(element("p", "No drive has a p99.9 over time yet.", "note"));
      return;
    }
    var rowH = Math.max(3, Math.min(16, Math.floor(600 / rows.length)));
    var canvas = document.createElement("canvas");
    var left = 70, right = 90, bottom = 30, top = 10, plotH = rowH * rows.length;
    var h = plotH + top + bottom;
    holder.appendChild(canvas);
    var readout = element("p", "Point at a cell for its figures. Colour: p99.9 from " + num(low) + " ms (blue) to " +
      num(high) + " ms (red), on a log scale.", "readout");
    holder.appendChild(readout);
    var ctx = canvas.getContext("2d");
    var ratio = high > low ? Math.log(high / low) : 1;
    function draw() {
      var w = width(), plotW = w - left - right;
      canvas.width = w;
      canvas.height = h;
      ctx.fillStyle = "#ffffff";
      ctx.fillRect(0, 0, w, h);
      for (var r = 0; r < rows.length; r++) {
        var series = rows[r].s, cellW = plotW * series.point_s / span;
        for (var k = 0; k < series.p99_9_ms.length; k++) {
          var v = series.p99_9_ms[k];
          if (v === null || !(v > 0)) continue;
          ctx.fillStyle = shadeColour(high > low ? Math.log(v / low) / ratio : 1);
          ctx.fillRect(left + k * cellW, top + r * rowH, Math.max(1, cellW), rowH);
        }
      }
      ctx.fillStyle = "#000000";
      ctx.font = "11px sans-serif";
      ctx.textAlign = "right";
      var every = Math.max(1, Math.ceil(12 / rowH));
      for (r = 0; r < rows.length; r += every) ctx.fillText("drive " + rows[r].drive, left - 4, top + r * rowH + rowH / 2 + 4);
      ctx.textAlign = "center";
      var ticks = niceTicks(0, span, Math.max(2, Math.floor(plotW / 110)));
      for (var t = 0; t < ticks.length; t++) ctx.fillText(num(ticks[t]) + " s", left + plotW * ticks[t] / span, h - 10);
      ctx.strokeStyle = "#000000";
      ctx.strokeRect(left, top, plotW, plotH);
      colourKey(ctx, w - right + 14, top, Math.max(40, plotH - 12), low, high, "p99.9 (ms)");
    }
    draw();
    resizers.push(draw);
    canvas.addEventListener("mousemove", function (event) {
      var rect = canvas.getBoundingClientRect(), plotW = canvas.width - left - right;
      var row = Math.floor((event.clientY - rect.top - top) / rowH);
      if (row < 0 || row >= rows.length) return;
      var at = rows[row].s, x = (event.clientX - rect.left - left) / plotW * span;
      var point = Math.floor(x / at.point_s);
      if (x < 0 || point >= at.p99_9_ms.length) return;
      var figure = at.p99_9_ms[point];
      readout.textContent = "drive " + rows[row].drive + ", from " + num(point * at.point_s) + " s to " +
        num((point + 1) * at.point_s) + " s: p99.9 " + (figure === null ? "- (under 1000 commands)" : num(figure) + " ms");
    });
    charts.push({
      check: function () { return { name: name, points: [cellCount], pixels: [paintedPixels(canvas)], placed: [] }; }
    });
  }

  function table(box, head, rows) {
    var wrap = element("div", null, "table-wrap");
    var t = element("table");
    var tr = element("tr");
    for (var i = 0; i < head.length; i++) tr.appendChild(element("th", head[i]));
    t.appendChild(tr);
    for (var r = 0; r < rows.length; r++) {
      tr = element("tr");
      for (i = 0; i < rows[r].length; i++) {
        var cell = rows[r][i];
        if (cell && cell.nodeType) {
          var td = element("td");
          td.appendChild(cell);
          tr.appendChild(td);
        } else {
          tr.appendChild(element("td", typeof cell === "number" ? num(cell) : cell === null || cell === undefined ? "-" : String(cell)));
        }
      }
      t.appendChild(tr);
    }
    wrap.appendChild(t);
    box.appendChild(wrap);
    return t;
  }
  // `address`: a file beside the page, its name's bytes percent-encoded by the writer (a name that
  // is not UTF-8 has no string here that encodeURIComponent could make it from).
  function link(address, text) {
    var a = element("a", text);
    a.href = address;
    return a;
  }

  // A block whose "indexed" columns name figures by their index into its "values" (the timeline's
  // percentiles): the rows with the figures themselves, and their start and length where the block
  // leaves them out ("first_s").
  function decodedRows(block) {
    if (!block.indexed) return block.rows;
    var rows = [], consecutive = block.first_s !== undefined;
    for (var r = 0; r < block.rows.length; r++) {
      var row = block.rows[r].slice();
      // Windows one after another: the start and the length of each.
      if (consecutive) {
        var cut = r === block.rows.length - 1 && block.last_length_s !== undefined;
        row.unshift(block.first_s + r, cut ? block.last_length_s : 1);
      }
      for (var c = 0; c < block.indexed.length; c++) {
        var at = block.indexed[c];
        if (row[at] !== null && row[at] !== undefined) row[at] = block.values[row[at]];
      }
      rows.push(row);
    }
    return rows;
  }

  // Figures saved from the page itself, as CSV and as JSON: a link to a blob of the page's own
  // figures (no network).
  function csvCell(value) {
    if (value === null || value === undefined) return "";
    if (typeof value === "number") return num(value);
    var text = String(value);
    return /[",\n\r]/.test(text) ? "\"" + text.replace(/"/g, "\"\"") + "\"" : text;
  }
  function csvText(head, rows) {
    var lines = [head.map(csvCell).join(",")];
    for (var r = 0; r < rows.length; r++) lines.push(rows[r].map(csvCell).join(","));
    return lines.join("\n") + "\n";
  }
  function downloadButton(bar, fileName, type, text) {
    downloads[fileName] = text;
    var a = element("a", fileName, "download");
    a.download = fileName;
    a.href = URL.createObjectURL(new Blob([text], { type: type }));
    bar.appendChild(a);
  }
  function downloadBar(box, baseName, what, head, rows, json) {
    var bar = element("p", "Save " + what + ": ", "downloads");
    downloadButton(bar, baseName + ".csv", "text/csv", csvText(head, rows));
    bar.appendChild(document.createTextNode(" "));
    downloadButton(bar, baseName + ".json", "application/json", JSON.stringify(json, null, 1) + "\n");
    box.appendChild(bar);
  }

  // The percentile spectrum: latency against the percentile on a "nines" axis (50 %, 90 %, 99 %,
  // 99.9 %, ...), each 9 a step.
  var spectrumKeys = ["50", "90", "99", "99.9", "99.99", "99.999"];
  function nines(key) { return -Math.log(1 - Number(key) / 100) / Math.LN10; }
  function spectrumChart(box, name, title, series) {
    var xs = spectrumKeys.map(nines);
    return lineChart(box, name, title, xs, series, {
      logY: true, xLabel: "Percentile", yLabel: "ms", points: true, spanGaps: false,
      xRange: [0.15, 5.15],
      xSplits: function () { return xs; },
      xValues: function (u, splits) {
        return splits.map(function (v) {
          for (var i = 0; i < xs.length; i++) if (Math.abs(v - xs[i]) < 1e-9) return spectrumKeys[i] + " %";
          return "";
        });
      },
      xValue: function (u, v, s, idx) { return idx === null || idx === undefined ? "-" : "p" + spectrumKeys[idx]; }
    });
  }

  // The histogram's bars, each from its lower edge to its upper one on the time axis (whatever
  // its scale), the directions side by side in it, down to the count axis's floor: a count of 1
  // stands half a decade high on a log axis.
  function barDrawer(lowers, uppers, series, marks) {
    return function (u) {
      var ctx = u.ctx, box = u.bbox, bottom = box.top + box.height;
      ctx.save();
      ctx.beginPath();
      ctx.rect(box.left, box.top, box.width, box.height);
      ctx.clip();
      var shown = [];
      for (var s = 0; s < series.length; s++) if (u.series[s + 1].show) shown.push(s);
      // Whole pixels, so that a narrow bar is its colour and not a blend; the higher bars first, so
      // that no bar hides a lower one: every bar's top shows.
      var bars = [];
      for (var k = 0; k < lowers.length; k++) {
        for (var j = 0; j < shown.length; j++) {
          var v = series[shown[j]].values[k];
          if (v !== null && v !== undefined && v > 0) bars.push([v, k, shown[j]]);
        }
      }
      bars.sort(function (a, b) { return b[0] - a[0]; });
      for (var b = 0; b < bars.length; b++) {
        var x0 = u.valToPos(lowers[bars[b][1]], "x", true), x1 = u.valToPos(uppers[bars[b][1]], "x", true);
        if (!isFinite(x0)) x0 = box.left;
        var left = Math.round(x0), right = Math.max(left + 1, Math.round(x1));
        var y = Math.round(u.valToPos(bars[b][0], "y", true));
        ctx.fillStyle = series[bars[b][2]].colour;
        ctx.fillRect(left, y, right - left, Math.max(1, Math.round(bottom) - y));
      }
      var scale = window.devicePixelRatio || 1;
      ctx.font = Math.round(11 * scale) + "px sans-serif";
      ctx.textAlign = "left";
      for (var m = 0; m < marks.length; m++) {
        var x = u.valToPos(marks[m].ms, "x", true);
        if (!(x >= box.left && x <= box.left + box.width)) continue;
        ctx.strokeStyle = "#333333";
        ctx.lineWidth = scale;
        ctx.setLineDash([4 * scale, 3 * scale]);
        ctx.beginPath();
        ctx.moveTo(x, box.top);
        ctx.lineTo(x, bottom);
        ctx.stroke();
        ctx.setLineDash([]);
        ctx.fillStyle = "#333333";
        ctx.fillText(marks[m].label, x + 3 * scale, box.top + (12 + 12 * (m % 4)) * scale);
      }
      ctx.restore();
    };
  }

  // A histogram chart of bins [lowers[k], uppers[k]) of counts `series[].values`.
  function histogramChart(box, name, title, lowers, uppers, series, logX, logY, marks) {
    var xs = [];
    for (var k = 0; k < lowers.length; k++) {
      // Each bin's point (where the pointer reads it) at its middle on the axis.
      xs.push(logX && lowers[k] > 0 ? Math.sqrt(lowers[k] * uppers[k]) : logX ? uppers[k] / 2 : (lowers[k] + uppers[k]) / 2);
    }
    if (xs.length === 0) return lineChart(box, name, title, xs, series, {});
    var most = 1;
    for (var s = 0; s < series.length; s++) {
      for (k = 0; k < series[s].values.length; k++) most = Math.max(most, series[s].values[k] || 0);
    }
    var firstLower = lowers[0] > 0 ? lowers[0] : uppers[0] / 2, lastUpper = uppers[uppers.length - 1];
    return lineChart(box, name, title, xs, series, {
      logX: logX, logY: logY, xLabel: "Completion Time (ms)", yLabel: "Commands", points: false,
      // Log axes from decade to decade (uPlot's log ticks need it); a count of 1 a decade high.
      xRange: logX ? [decadeBelow(firstLower), decadeAbove(lastUpper)] : [Math.min(0, lowers[0]), lastUpper],
      yRange: logY ? [0.1, decadeAbove(most * 1.01)] : [0, most * 1.05],
      paths: function () { return function () { return null; }; },
      xValue: function (u, v, si, idx) {
        return idx === null || idx === undefined ? "-" : num(lowers[idx]) + " to " + num(uppers[idx]) + " ms";
      },
      span: function (k) { return [lowers[k], uppers[k]]; }, extent: true,
      draw: barDrawer(lowers, uppers, series, marks)
    });
  }

  function drivePage(d) {
    var q = d.qos;
    var directions = d.combine_stats ? [["all", "All"]] : [["read", "Read"], ["write", "Write"], ["all", "All"]];
    var rows = d.timeline.length > 0 ? decodedRows(d.timeline[0]) : [];
    var start = rows.length > 0 ? rows[0][0] : 0, end = 0;
    for (var i = 0; i < rows.length; i++) end = Math.max(end, rows[i][0] + rows[i][1]);
    var length = end - start;
    var baseName = String(d.data_file).replace(/^[\s\S]*[\/\\]/, "").replace(/\.dat$/, "");
    var head = element("header");
    head.appendChild(element("h1", "Drive " + d.drive + ": command completion times"));
    if (d.drives_page !== null) head.appendChild(link(d.drives_page, "All drives"));
    page.appendChild(head);
    var facts = [["Drive", d.drive], ["Data file", d.data_file], ["Written (UTC)", d.written],
                 ["Sampling Resolution", num(d.resolution_us) + " us"], ["Combine Stats", d.combine_stats],
                 ["Logscale X", d.logscale_x], ["Logscale Y", d.logscale_y],
                 ["Commands counted", num(q.all.count) + " (reads " + num(q.read.count) + ", writes " + num(q.write.count) + ")"],
                 ["Test length", fixed(length, 3) + " s (" + counted(rows.length, "window", "windows") + " of " +
                  num(q.timeline.window_s) + " s)"]];
    var dl = element("dl");
    for (i = 0; i < facts.length; i++) {
      dl.appendChild(element("dt", facts[i][0]));
      dl.appendChild(element("dd", facts[i][1]));
    }
    head.appendChild(dl);

    // The QoS table: the fine figures first, then the bin-edge ones of the QoS file's table, each
    // labelled.
    var box = section("QoS", "Fine figures: percentiles from the whole test's fio-layout buckets (64 to each " +
      "doubling of time; at most 1.6 % above the true time), the mean, deviation and max exact from every " +
      "command's time. Bin-edge figures: the data file's bins of " + num(d.resolution_us) + " us, percentiles and " +
      "max at a bin's upper edge, min and mean (the gnuplot plot legend's) from lower edges.");
    var fineHead = ["fine", "count", "mean (ms)", "stddev (ms)", "p50", "p90", "p99", "p99.9", "p99.99", "p99.999", "max (ms)"];
    var binHead = ["bin edge", "mean (ms)", "stddev (ms)", "min", "p50", "p90", "p99", "p99.9", "p99.99", "p99.999", "max (ms)"];
    var fineRows = [], binRows = [], csvRows = [];
    for (i = 0; i < directions.length; i++) {
      var f = q[directions[i][0]], p = f.percentiles_fine_ms, e = f.percentiles_ms;
      fineRows.push([directions[i][1], num(f.count), fixed(f.mean_exact_ms, 6), fixed(f.stddev_exact_ms, 6), fixed(p["50"], 6),
                     fixed(p["90"], 6), fixed(p["99"], 6), fixed(p["99.9"], 6), fixed(p["99.99"], 6), fixed(p["99.999"], 6),
                     fixed(f.max_exact_ms, 6)]);
      binRows.push([directions[i][1], fixed(f.mean_ms, 6), fixed(f.stddev_ms, 6), fixed(f.min_ms, 3), fixed(e["50"], 3),
                    fixed(e["90"], 3), fixed(e["99"], 3), fixed(e["99.9"], 3), fixed(e["99.99"], 3), fixed(e["99.999"], 3),
                    fixed(f.max_ms, 3)]);
      var csvRow = [directions[i][1], f.count, f.mean_exact_ms, f.stddev_exact_ms, f.min_ms];
      for (var k = 0; k < spectrumKeys.length; k++) csvRow.push(e[spectrumKeys[k]]);
      csvRow.push(f.max_ms);
      for (k = 0; k < spectrumKeys.length; k++) csvRow.push(p[spectrumKeys[k]]);
      csvRow.push(f.max_exact_ms, f.mean_ms, f.stddev_ms);
      csvRows.push(csvRow);
    }
    table(box, fineHead, fineRows).id = "qos-fine";
    table(box, binHead, binRows).id = "qos-bins";
    var qosHead = ["direction", "count", "mean_exact_ms", "std_exact_ms", "min_ms"];
    for (k = 0; k < spectrumKeys.length; k++) qosHead.push("p" + spectrumKeys[k] + "_ms");
    qosHead.push("max_ms");
    for (k = 0; k < spectrumKeys.length; k++) qosHead.push("p" + spectrumKeys[k] + "_fine_ms");
    qosHead.push("max_exact_ms", "mean_ms", "stddev_ms");
    downloadBar(box, baseName + ".qos", "the QoS figures", qosHead, csvRows, q);
    steadyTable(box, q.steady_state || []);

    // The percentile spectrum of each direction, from the fine figures.
    box = section("Percentile spectrum", "Each direction's fine percentiles (the QoS table's) against the " +
      "percentile, a step for each 9; a percentile with too few commands for it is not drawn.");
    var sseries = [];
    for (i = 0; i < directions.length; i++) {
      var fine = q[directions[i][0]].percentiles_fine_ms, values = [];
      for (k = 0; k < spectrumKeys.length; k++) values.push(fine[spectrumKeys[k]] === undefined ? null : fine[spectrumKeys[k]]);
      if (q[directions[i][0]].count === 0) continue;
      sseries.push({ label: directions[i][1], colour: colours[directions[i][1]], values: values,
                     dash: directions[i][0] === "write" ? [6, 3] : undefined });
    }
    if (sseries.length > 0) {
      spectrumChart(box, "spectrum", "Percentile spectrum", sseries);
    } else {
      box.appendChild(element("p", "No commands counted.", "note"));
    }

    histogramSection(d, q, baseName);

    // The exceedance curves, log-log, one per direction of the exceedance file (written or not).
    box = section("Exceedance", "The fraction of commands taking at least each time.");
    var floor = d.resolution_us / 2000;
    var tables = [], eseries = [], lowest = 1;
    for (i = 0; i < d.exceedance.length; i++) {
      var block = d.exceedance[i], bx = [], by = [];
      for (var r = 0; r < block.rows.length; r++) {
        var ex = block.rows[r][0] > 0 ? block.rows[r][0] : floor;
        if (bx.length > 0 && ex <= bx[bx.length - 1]) continue;
        bx.push(ex);
        // The fraction as the exceedance file has it: the commands over the direction's count.
        var fraction = block.rows[r][1] > 0 ? block.rows[r][1] / block.count : null;
        if (fraction !== null) lowest = Math.min(lowest, fraction);
        by.push(fraction);
      }
      tables.push([bx, by]);
      eseries.push({ label: block.title, colour: colours[block.title] || colours.All, values: null,
                     dash: block.title === "Write" ? [6, 3] : undefined });
    }
    if (tables.length > 0) {
      var joined = uPlot.join(tables);
      for (i = 0; i < eseries.length; i++) eseries[i].values = joined[i + 1];
      lineChart(box, "exceedance", "Drive Command Time Exceedance", joined[0], eseries,
                { logX: true, logY: true, xLabel: "Completion Time (ms)", yLabel: "Fraction", spanGaps: true,
                  yRange: fractionRange(lowest), yValue: function (u, v) { return sig(v, 6); },
                  paths: function () { return uPlot.paths.stepped({ align: 1 }); } });
    } else {
      box.appendChild(element("p", "No commands counted.", "note"));
    }

    timelineSection(d, rows, start, end, length, baseName);
  }

  // The QoS file's steady-state verdicts after its tables: a row a round length the test holds 5 of.
  function steadyTable(box, verdicts) {
    if (verdicts.length === 0) {
      box.appendChild(element("p", "Steady state of all commands: not judged, the timeline holds fewer than 5 whole " +
                              "rounds of 1 s.", "note"));
      return;
    }
    box.appendChild(element("p", "Steady state of all commands (SNIA PTS's rule): 5 rounds whose IOPS and p99.9 " +
      "each range within 20 % of their mean and whose least-squares line moves by at most 10 % of it across them; " +
      "the first such rounds of each length, and the IOPS and p99.9 of all their commands.", "note"));
    var rows = [];
    for (var i = 0; i < verdicts.length; i++) {
      var v = verdicts[i];
      rows.push([num(v.round_s), num(v.rounds), v.steady ? "yes" : "no", num(v.from_s), num(v.to_s), fixed(v.iops, 1),
                 fixed(v.p99_9_ms, 6)]);
    }
    table(box, ["rounds of (s)", "whole rounds", "steady", "from (s)", "to (s)", "IOPS", "p99.9 (ms)"], rows).id =
      "qos-steady";
  }
  // The verdict the timeline shows: the shortest rounds that reached steady state (as the drives
  // table reports it), whose window starts soonest where the test settles early; null when none did.
  function shownSteady(verdicts) {
    for (var i = 0; verdicts && i < verdicts.length; i++) if (verdicts[i].steady) return verdicts[i];
    return null;
  }

  function decadeBelow(value) { return Math.pow(10, Math.floor(Math.log(value) / Math.LN10 + 1e-9)); }
  function decadeAbove(value) { return Math.pow(10, Math.ceil(Math.log(value) / Math.LN10 - 1e-9)); }

  // The fraction axis from the decade at or below the smallest fraction to 1.
  function fractionRange(lowest) {
    var low = Math.pow(10, Math.floor(Math.log(lowest) / Math.LN10 + 1e-9));
    return [Math.min(low, 0.1), 1];
  }

  // A bucket of fio's histogram-log layout, its lower and upper edges in ms: 64 to each doubling of
  // time; below 128 ns, 1 ns each.
  function bucketEdgesMs(bucket) {
    var group = Math.floor(bucket / 64), step = bucket % 64;
    if (group < 2) return [bucket / 1e6, (bucket + 1) / 1e6];
    var width = Math.pow(2, group - 1);
    return [(64 + step) * width / 1e6, (65 + step) * width / 1e6];
  }

  function histogramSection(d, q, baseName) {
    var h = d.histogram;
    var fineBuckets = h.buckets || [];
    var box = section("Histogram", "");
    var note = box.querySelector(".note") || box.appendChild(element("p", "", "note"));
    var marks = [];
    var tail = q.all.percentiles_fine_ms;
    var markKeys = ["50", "99", "99.9", "99.99"];
    for (var m = 0; m < markKeys.length; m++) {
      if (tail[markKeys[m]] !== null && tail[markKeys[m]] !== undefined) marks.push({ label: "p" + markKeys[m], ms: tail[markKeys[m]] });
    }
    var switcher = element("p", null, "switch");
    box.appendChild(switcher);
    var views = [];
    function view(label, text, build) {
      var holder = element("div", null, "view");
      box.appendChild(holder);
      var button = element("button", label);
      button.type = "button";
      switcher.appendChild(button);
      var entry = { holder: holder, button: button, text: text };
      views.push(entry);
      button.addEventListener("click", function () { show(entry); });
      build(holder);
    }
    function show(entry) {
      for (var i = 0; i < views.length; i++) {
        views[i].holder.hidden = views[i] !== entry;
        views[i].button.className = views[i] === entry ? "chosen" : "";
      }
      note.textContent = entry.text;
    }
    // The whole test's fio-layout buckets, on a log time axis.
    view("fio-layout buckets", "The whole test's buckets of fio's histogram-log layout (64 to each doubling of time, " +
      "the ones the fine percentiles come from; a command of 17.2 s or more in the last), on a log time axis, every " +
      "count drawn (a count of 1 too); the dashed lines are the fine p50, p99, p99.9 and p99.99 of all commands. " +
      "Drag to zoom, double-click to reset.", function (holder) {
      var lowers = [], uppers = [], reads = [], writes = [], all = [], csv = [];
      for (var i = 0; i < fineBuckets.length; i++) {
        var edges = bucketEdgesMs(fineBuckets[i][0]);
        lowers.push(edges[0]);
        uppers.push(edges[1]);
        reads.push(fineBuckets[i][1] > 0 ? fineBuckets[i][1] : null);
        writes.push(fineBuckets[i][2] > 0 ? fineBuckets[i][2] : null);
        all.push(fineBuckets[i][1] + fineBuckets[i][2]);
        csv.push([edges[0], edges[1], fineBuckets[i][1], fineBuckets[i][2]]);
      }
      var series = d.combine_stats ? [{ label: "All", colour: colours.All, values: all }]
        : [{ label: "Read", colour: colours.Read, values: reads }, { label: "Write", colour: colours.Write, values: writes }];
      histogramChart(holder, "histogram", "Command completion times: fio-layout buckets", lowers, uppers, series, true,
                     true, marks);
      downloadBar(holder, baseName + ".buckets", "the buckets", ["lower_ms", "upper_ms", "reads", "writes"], csv,
                  { columns: ["lower_ms", "upper_ms", "reads", "writes"], buckets: csv });
    });
    // The data file's own groups of bins, as it writes them.
    var groupMs = d.group_bins * d.resolution_us / 1000;
    view("data file's groups", "The data file's groups of " + counted(d.group_bins, "bin", "bins") + " of " +
      num(d.resolution_us) + " us, each from its start to its end" + (d.logscale_x ? " (Logscale X: a log time axis)" : "") +
      "; the commands of 2 s or more, the data file's long times, are in the fio-layout buckets' view. Drag to " +
      "zoom, double-click to reset.", function (holder) {
      var lowers = [], uppers = [], reads = [], writes = [], all = [];
      for (var i = 0; i < h.binned.length; i++) {
        var line = h.binned[i];
        lowers.push(line[0]);
        uppers.push(Number((line[0] + groupMs).toPrecision(12)));
        var zero = d.logscale_y ? null : 0;
        reads.push(line[1] > 0 ? line[1] : zero);
        writes.push(line[2] > 0 ? line[2] : zero);
        all.push(line[1] + line[2]);
      }
      var series = d.combine_stats ? [{ label: "All", colour: colours.All, values: all }]
        : [{ label: "Read", colour: colours.Read, values: reads }, { label: "Write", colour: colours.Write, values: writes }];
      histogramChart(holder, "histogram-groups", "Command completion times: the data file's groups", lowers, uppers,
                     series, d.logscale_x, d.logscale_y, marks);
      var csv = [];
      for (i = 0; i < h.binned.length; i++) csv.push(h.binned[i].slice());
      downloadBar(holder, baseName + ".groups", "the data file's groups", ["time_ms", "reads", "writes"], csv,
                  { group_bins: d.group_bins, resolution_us: d.resolution_us, binned: h.binned });
    });
    show(views[0]);
  }

  function timelineSection(d, rows, start, end, length, baseName) {
    var q = d.qos;
    var lanes = d.combine_stats ? ["All"] : ["Read", "Write"];
    var box = section("Timeline", "One row a window of the timeline file; an idle window is 0 IOPS and has no " +
      "percentile. The IOPS and percentile charts and the heatmap share the pointer and the zoom: drag along the " +
      "time to zoom, double-click to reset.");
    var tx = [], iops = [], perc = [];
    var names = ["p50", "p99", "p99.9", "max"], needs = [2, 100, 1000, 1];
    var short = [];
    for (var i = 0; i < lanes.length; i++) { iops.push([]); perc.push([[], [], [], []]); short.push([0, 0, 0, 0]); }
    var busy = [];
    for (var r = 0; r < rows.length; r++) {
      tx.push(rows[r][0]);
      for (i = 0; i < lanes.length; i++) {
        var at = 2 + 5 * i, lengthS = rows[r][1] > 0 ? rows[r][1] : 1;
        iops[i].push(Math.round(rows[r][at] / lengthS));
        if (rows[r][at] > 0) busy[i] = (busy[i] || 0) + 1;
        for (var k = 0; k < 4; k++) {
          var v = rows[r][at + 1 + k];
          var has = rows[r][at] > 0 && v !== null && v > 0;
          perc[i][k].push(has ? v : null);
          if (rows[r][at] > 0 && !has) short[i][k]++;
        }
      }
    }
    // A test longer than an hour: the max line, which would bury the percentiles, starts hidden.
    var longTest = length > 3600;
    var iseries = [], pseries = [], missing = [];
    for (i = 0; i < lanes.length; i++) {
      iseries.push({ label: lanes[i] + " IOPS", colour: colours[lanes[i]], values: iops[i], dash: i === 1 ? [6, 3] : undefined });
      for (k = 0; k < 4; k++) {
        var label = lanes[i] + " " + names[k];
        if (short[i][k] > 0 && short[i][k] === (busy[i] || 0)) label += " (none)";
        pseries.push({ label: label, colour: percentileColours[k], values: perc[i][k], dash: i === 1 ? [6, 3] : undefined,
                       show: !(longTest && k === 3) });
        if (short[i][k] > 0) {
          missing.push(lanes[i] + " " + names[k] + ": " + num(short[i][k]) + " of " +
                       counted(busy[i] || 0, "window", "windows") + " with commands");
        }
      }
    }
    var group = linkedGroup("timeline");
    var xRange = rows.length > 0 ? [start, end > start ? end : start + 1] : undefined;
    var steady = shownSteady(q.steady_state);
    var shade = steady === null ? undefined : { from: steady.from_s, to: steady.to_s };
    if (steady !== null && rows.length > 0) {
      var key = element("p", null, "note steady-key");
      key.appendChild(element("span", null, "swatch"));
      key.appendChild(document.createTextNode("Shaded: steady state from second " + num(steady.from_s) + " (rounds of " +
        num(steady.round_s) + " s): the 5 rounds from " + num(steady.from_s) + " s to " + num(steady.to_s) + " s held " +
        "the IOPS and p99.9 of all commands steady, " + fixed(steady.iops, 1) + " IOPS, p99.9 " +
        fixed(steady.p99_9_ms, 6) + " ms."));
      box.appendChild(key);
    }
    lineChart(box, "timeline-iops", "IOPS", tx, iseries, { xLabel: "Time (s)", yLabel: "IOPS", height: 220, group: group,
                                                            xRange: xRange, shade: shade });
    if (missing.length > 0) {
      box.appendChild(element("p", "Too few commands for a percentile in a window (p50 needs 2, p99 100, p99.9 1000 " +
        "commands a window), so that the timeline file has \"-\" and the chart no point: " + missing.join("; ") + ".",
        "note missing"));
    }
    if (longTest) {
      box.appendChild(element("p", "Longer than an hour: the max lines start hidden; click them in the legend to show them.",
                              "note"));
    }
    lineChart(box, "timeline-percentiles", "Latency percentiles by window", tx, pseries,
              { logY: true, xLabel: "Time (s)", yLabel: "ms", group: group, xRange: xRange, shade: shade });
    var head = ["start_s", "length_s"];
    for (i = 0; i < lanes.length; i++) {
      head.push(lanes[i] + " count", lanes[i] + " p50_ms", lanes[i] + " p99_ms", lanes[i] + " p99.9_ms", lanes[i] + " max_ms");
    }
    downloadBar(box, baseName + ".timeline", "the timeline", head, rows, { window_s: q.timeline.window_s, columns: head, rows: rows });

    box = section("Latency heatmap", "x: the time (the histogram log's windows, " + num(d.heatmap.windows_per_column) +
      " to a column), y: latency, two bands to each doubling; colour: commands of both directions (key at the right).");
    heatmap(box, "heatmap", d.heatmap, group, xRange);
  }

  // Colours for many drives: with up to ten drives a colour each; with more, one drive highlighted
  // (the slowest at first, or the one chosen) and the rest in grey.
  function drivesPage(d) {
    var head = element("header");
    head.appendChild(element("h1", counted(d.drives.length, "drive", "drives") + ": command completion times"));
    head.appendChild(element("p", "Written (UTC) " + d.written));
    page.appendChild(head);
    var slowest = d.table["slowest_p99.9"];
    var slowestOf = {};
    if (slowest !== null) for (var i = 0; i < slowest.drives.length; i++) slowestOf[slowest.drives[i]] = true;
    var box = section("Drives", (slowest === null ? "No drive has a p99.9 yet." :
      "Slowest at p99.9 (bin edge, as the drives table): drive " + slowest.drives.join(", ") + " (" +
      fixed(slowest["p99.9_ms"], 3) + " ms, " + slowest.times_median.toFixed(2) + " times the median drive's " +
      fixed(slowest["median_p99.9_ms"], 3) + " ms).") + " Fine figures first, as on each drive's page (fio-layout " +
      "buckets, at most 1.6 % above the true time; max exact), then the drives table's bin-edge ones (upper edges " +
      "of the data file's bins).");
    var rows = [], pages = {}, fineOf = {};
    for (i = 0; i < d.drives.length; i++) {
      pages[d.drives[i].drive] = d.drives[i].page;
      fineOf[d.drives[i].drive] = d.drives[i].series;
    }
    for (i = 0; i < d.table.drives.length; i++) {
      var t = d.table.drives[i], a = t.all || {}, s = fineOf[t.drive], fine = s && s.fine_ms ? s.fine_ms : {};
      // A drive whose latest report wrote no page has no link: nothing of an earlier run stands for it.
      var name = pages[t.drive] ? link(pages[t.drive], "drive " + t.drive) : "drive " + t.drive;
      rows.push([name, t.report, t.written, t.data_file, a.count === undefined ? null : num(a.count), fixed(fine["50"], 6),
                 fixed(fine["99"], 6), fixed(fine["99.9"], 6), fixed(fine["99.99"], 6), fixed(s ? s.max_exact_ms : null, 6),
                 fixed(a.p50_ms, 3), fixed(a["p99.9_ms"], 3), fixed(a.max_ms, 3)]);
    }
    table(box, ["drive", "report", "written (UTC)", "data file", "commands", "p50 (ms)", "p99", "p99.9", "p99.99",
                "max (ms)", "p50 (bin edge)", "p99.9 (bin edge)", "max (bin edge)"], rows).id = "drives-table";
    drivesSteady(box, d.table.drives);

    var many = d.drives.length > driveColours.length;
    var chosen = null;
    if (many) {
      var picker = element("p", "Highlighted drive: ", "picker");
      var select = element("select");
      for (i = 0; i < d.drives.length; i++) {
        var option = element("option", "drive " + d.drives[i].drive + (slowestOf[d.drives[i].drive] ? " (slowest)" : ""));
        option.value = String(i);
        select.appendChild(option);
        if (chosen === null && slowestOf[d.drives[i].drive]) chosen = i;
      }
      if (chosen === null) chosen = 0;
      select.value = String(chosen);
      picker.appendChild(select);
      page.appendChild(picker);
    }
    function colourOf(i) { return many ? (i === chosen ? driveColours[1] : grey) : driveColours[i % driveColours.length]; }
    function labelOf(i) { return "drive " + d.drives[i].drive + (slowestOf[d.drives[i].drive] ? " (slowest)" : ""); }
    function widthOf(i) { return slowestOf[d.drives[i].drive] || (many && i === chosen) ? 3 : 1.5; }

    box = section("p99.9 over time", "Each drive's p99.9 of all commands in runs of its histogram log's windows (none " +
      "where a run has under 1000 commands)" + (many ? ", a row a drive." : "; the slowest drive's line is the widest."));
    var tables = [], series = [], etables = [], eseries = [], lowest = 1;
    for (i = 0; i < d.drives.length; i++) {
      var s = d.drives[i].series;
      if (s === null) continue;
      var xs = [], ys = [];
      for (var k = 0; k < s.p99_9_ms.length; k++) { xs.push(k * s.point_s); ys.push(s.p99_9_ms[k]); }
      if (xs.length > 0) {
        tables.push([xs, ys]);
        series.push({ label: labelOf(i), colour: colourOf(i), width: widthOf(i), index: i });
      }
      if (s.exceedance.length > 0) {
        var bx = [], by = [], curve = s.exceedance[0], rowsE = curve.rows, floor = 0.0005;
        for (k = 0; k < rowsE.length; k++) {
          var x = rowsE[k][0] > 0 ? rowsE[k][0] : floor;
          if (bx.length > 0 && x <= bx[bx.length - 1]) continue;
          bx.push(x);
          var fraction = rowsE[k][1] > 0 ? rowsE[k][1] / curve.count : null;
          if (fraction !== null) lowest = Math.min(lowest, fraction);
          by.push(fraction);
        }
        etables.push([bx, by]);
        eseries.push({ label: labelOf(i), colour: colourOf(i), width: widthOf(i), index: i });
      }
    }
    var plots = [];
    function draw(b, name, title, tbls, ser, opts) {
      if (tbls.length === 0) { b.appendChild(element("p", "No drive's report has figures yet.", "note")); return; }
      var joined = uPlot.join(tbls);
      for (var j = 0; j < ser.length; j++) ser[j].values = joined[j + 1];
      var plot = lineChart(b, name, title, joined[0], ser, opts);
      if (plot) plots.push({ plot: plot, series: ser });
    }
    // More drives than colours: a row a drive rather than a line each.
    if (many) {
      drivesHeatmap(box, "drives-p99.9-heatmap", d.drives);
    } else {
      draw(box, "drives-p99.9", "p99.9 of all commands", tables, series,
           { logY: true, xLabel: "Time (s)", yLabel: "ms", spanGaps: false });
    }
    box = section("Exceedance", "Each drive's fraction of all commands taking at least each time" +
      (many ? "; the highlighted drive in red, the rest in grey." : "."));
    draw(box, "drives-exceedance", "Exceedance of all commands", etables, eseries,
         { logX: true, logY: true, xLabel: "Completion Time (ms)", yLabel: "Fraction", spanGaps: true,
           yRange: fractionRange(lowest), yValue: function (u, v) { return sig(v, 6); },
           paths: function () { return uPlot.paths.stepped({ align: 1 }); } });
    drivesSpectrum(d, colourOf, labelOf, widthOf, plots);
    if (many) {
      select.addEventListener("change", function () {
        chosen = Number(select.value);
        for (var p = 0; p < plots.length; p++) {
          var u = plots[p].plot, ser = plots[p].series;
          for (var j = 0; j < ser.length; j++) {
            ser[j].colour = colourOf(ser[j].index);
            u.series[j + 1].stroke = (function (c) { return function () { return c; }; })(ser[j].colour);
            u.series[j + 1].width = widthOf(ser[j].index);
          }
          u.redraw();
        }
      });
    }
  }

  // Each drive's steady state as the drives table has it: the shortest rounds that reached it.
  function drivesSteady(box, drives) {
    box.appendChild(element("p", "Steady state of all commands (SNIA PTS's rule; the shortest rounds of 1, 10 and " +
                            "60 s that reached it):", "note"));
    var rows = [];
    for (var i = 0; i < drives.length; i++) {
      var t = drives[i], s = t.steady_state;
      if (!s) {
        rows.push([num(t.drive), t.report === "failed" ? "report failed" : "no report", "-", "-", "-", "-"]);
      } else {
        rows.push([num(t.drive), s.steady ? "yes" : s.judged ? "no" : "not judged", num(s.round_s), num(s.from_s),
                   fixed(s.iops, 1), fixed(s.p99_9_ms, 3)]);
      }
    }
    table(box, ["drive", "steady", "round (s)", "from (s)", "IOPS", "p99.9 (ms)"], rows).id = "drives-steady";
  }

  // Every drive's percentile spectrum on one chart, from its fine figures.
  function drivesSpectrum(d, colourOf, labelOf, widthOf, plots) {
    var box = section("Percentile spectrum", "Each drive's fine percentiles of all commands (fio-layout buckets, at " +
      "most 1.6 % above the true time) against the percentile, a step for each 9.");
    var series = [];
    for (var i = 0; i < d.drives.length; i++) {
      var s = d.drives[i].series;
      if (s === null || !s.fine_ms) continue;
      var values = [];
      for (var k = 0; k < spectrumKeys.length; k++) {
        var v = s.fine_ms[spectrumKeys[k]];
        values.push(v === undefined ? null : v);
      }
      series.push({ label: labelOf(i), colour: colourOf(i), width: widthOf(i), values: values, index: i });
    }
    if (series.length === 0) {
      box.appendChild(element("p", "No drive's report has figures yet.", "note"));
      return;
    }
    var plot = spectrumChart(box, "drives-spectrum", "Percentile spectrum of all commands", series);
    if (plot) plots.push({ plot: plot, series: series });
  }

  var resizing = null;
  window.addEventListener("resize", function () {
    if (resizing !== null) clearTimeout(resizing);
    resizing = setTimeout(function () {
      resizing = null;
      for (var i = 0; i < resizers.length; i++) resizers[i]();
    }, 100);
  });
  window.addEventListener("beforeprint", function () { for (var i = 0; i < resizers.length; i++) resizers[i](); });
  window.addEventListener("afterprint", function () { for (var i = 0; i < resizers.length; i++) resizers[i](); });

  // A chart that never says it is drawn (its drawing failed) holds up no check for ever.
  if (checking) {
    setTimeout(function () {
      if (!finished) errors.push("not every chart was drawn: " + Object.keys(undrawn).join(", "));
      finish();
    }, 8000);
  }
  try {
    var data = JSON.parse(document.getElementById("report-data").textContent);
    waiting++;
    var fallback = document.getElementById("without-script");
    if (fallback) fallback.parentNode.removeChild(fallback);
    if (data.kind === "drives") drivesPage(data); else drivePage(data);
    oneDrawn();
  } catch (error) {
    errors.push(String(error && error.stack ? error.stack : error));
    if (!checking) throw error;
    finish();
  }
})();
