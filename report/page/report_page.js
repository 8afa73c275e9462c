// The report page's own drawing: reads the embedded figures, builds the tables with text nodes
// (never markup from the figures), draws the charts with uPlot and the heatmaps on a canvas. Every
// number it writes is in one form whatever the browser's language: a point for the decimals and no
// grouping, as the text files write them. Opened with the fragment #check (as the browser tests
// open it), it also collects the page's errors and the texts drawn on its canvases and, when every
// chart is drawn, says so: the element #drawn-report holds what each chart drew (its points, the
// pixels of its colours and the points found drawn where they lie), and the root element's
// data-drawn attribute is set. A reader's page does neither: its console and its canvases stay its
// own.
// Part 1 of 4: what every page uses (the checks, the numbers' form, uPlot's line charts). Parts 2 to
// 4 (report_page_charts.js, report_page_drive.js, report_page_drives.js) follow it, joined in order
// at build time into the page's one script; the last closes the function this one opens.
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
  // Where a colour lies along a uPlot chart's x axis in its plot: from the first pixel column with a
  // pixel of colour `c` (each channel within `near`, more opaque than `alpha`) to the last one's
  // end, in x's units; null where no column has one.
  function colourSpan(plot, image, c, near, alpha) {
    var w = plot.ctx.canvas.width, first = -1, last = -1;
    var top = Math.round(plot.bbox.top), bottom = top + Math.round(plot.bbox.height);
    for (var px = Math.round(plot.bbox.left); px < plot.bbox.left + plot.bbox.width; px++) {
      for (var py = top; py < bottom; py++) {
        var at = (py * w + px) * 4;
        if (image[at + 3] > alpha && Math.abs(image[at] - c[0]) < near && Math.abs(image[at + 1] - c[1]) < near &&
            Math.abs(image[at + 2] - c[2]) < near) {
          if (first < 0) first = px;
          last = px;
          break;
        }
      }
    }
    return first < 0 ? null : [plot.posToVal(first, "x", true), plot.posToVal(last + 1, "x", true)];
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
          if (options.extent) result.extent.push(colourSpan(plot, image, c, 40, 100));
        }
        result.scales = [plot.scales.x.min, plot.scales.x.max, plot.scales.y.min, plot.scales.y.max];
        result.shade = shadedRange(plot, image);
        return result;
      }
    });
    return plot;
  }

