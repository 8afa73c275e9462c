// The report page's own drawing: reads the embedded figures, builds the tables with text nodes
// (never markup from the figures), draws the charts with uPlot and the heatmap on a canvas. Opened
// with the fragment #check (as the browser tests open it), it also collects the page's errors and,
// when every chart is drawn, says so: the element #drawn-report holds what each chart drew (its
// points and the pixels of its colours), and the root element's data-drawn attribute is set. A
// reader's page does neither: its console and its canvases stay its own.
(function () {
  "use strict";
  var checking = window.location.hash === "#check";
  var errors = [];
  if (checking) {
    window.addEventListener("error", function (event) { errors.push(String(event.message)); });
    var consoleError = console.error;
    console.error = function () {
      errors.push(Array.prototype.join.call(arguments, " "));
      consoleError.apply(console, arguments);
    };
  }

  var colours = { Read: "#1f77b4", Write: "#d62728", All: "#2ca02c" };
  var percentileColours = ["#1f77b4", "#ff7f0e", "#d62728", "#7f3f98"];
  var driveColours = ["#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd", "#8c564b", "#e377c2", "#7f7f7f",
                      "#bcbd22", "#17becf"];
  var page = document.getElementById("page");
  var charts = [];
  var waiting = 0;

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
  function ms(value) { return value === null || value === undefined ? "-" : String(value); }
  function width() { return Math.max(480, Math.min(1100, (page.clientWidth || 1000) - 20)); }
  // A log axis's ticks as short numbers ("0.0001", "1e-7"), never rounded to 0.
  function tickText(u, splits) {
    return splits.map(function (v) { return v === null || v === undefined ? "" : String(Number(v.toPrecision(3))); });
  }
  function fixed(value, decimals) {
    return value === null || value === undefined ? "-" : Number(value).toFixed(decimals);
  }
  // A figure as the JSON has it, "-" where it has none (a mean of no command).
  function shown(value) {
    return value === null || value === undefined ? "-" : value;
  }
  function nonNull(values) {
    var n = 0;
    for (var i = 0; i < values.length; i++) if (values[i] !== null && values[i] !== undefined) n++;
    return n;
  }

  // Pixels of the canvas in a series' colour: the series was drawn when there are some.
  function pixelsOf(canvas, colour) {
    var r = parseInt(colour.substr(1, 2), 16), g = parseInt(colour.substr(3, 2), 16), b = parseInt(colour.substr(5, 2), 16);
    var data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    var n = 0;
    for (var i = 0; i < data.length; i += 4) {
      if (data[i + 3] > 100 && Math.abs(data[i] - r) < 40 && Math.abs(data[i + 1] - g) < 40 && Math.abs(data[i + 2] - b) < 40) n++;
    }
    return n;
  }
  function paintedPixels(canvas) {
    var data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    var n = 0;
    for (var i = 3; i < data.length; i += 4) if (data[i] > 0) n++;
    return n;
  }

  function finish() {
    if (!checking) return;
    var report = { errors: errors, charts: [] };
    for (var i = 0; i < charts.length; i++) report.charts.push(charts[i].check());
    var out = element("pre", JSON.stringify(report));
    out.id = "drawn-report";
    out.hidden = true;
    document.body.appendChild(out);
    document.documentElement.setAttribute("data-drawn", errors.length === 0 ? "yes" : "with-errors");
  }
  function oneDrawn() {
    waiting--;
    if (waiting === 0) setTimeout(finish, 0);
  }

  // A uPlot chart; `series` each {label, colour, values}; once drawn it counts as drawn.
  // A span of the x axis shaded under the series (the steady part of the timeline).
  function shade(u, band) {
    var left = u.valToPos(band[0], "x", true), right = u.valToPos(band[1], "x", true);
    u.ctx.save();
    u.ctx.fillStyle = "rgba(44, 160, 44, 0.12)";
    u.ctx.fillRect(left, u.bbox.top, right - left, u.bbox.height);
    u.ctx.restore();
  }

  function lineChart(box, name, title, xs, series, options) {
    options = options || {};
    var holder = element("div", null, "chart");
    box.appendChild(holder);
    if (xs.length === 0) {
      holder.appendChild(element("p", "No figures to draw.", "note"));
      return;
    }
    var data = [xs];
    var uSeries = [{ label: options.xLabel || "x", value: options.xValue }];
    for (var i = 0; i < series.length; i++) {
      data.push(series[i].values);
      uSeries.push({
        label: series[i].label, stroke: series[i].colour, width: 1.5, spanGaps: !!options.spanGaps,
        dash: series[i].dash, paths: options.paths ? options.paths() : undefined,
        points: { show: xs.length < 60, size: 7, fill: series[i].colour }, value: function (u, v) { return v === null || v === undefined ? "-" : String(v); }
      });
    }
    var drawn = false;
    waiting++;
    var plot = new uPlot({
      title: title, width: width(), height: options.height || 320,
      scales: { x: { time: false, distr: options.logX ? 3 : 1 }, y: { distr: options.logY ? 3 : 1, range: options.yRange } },
      axes: [{ label: options.xLabel, values: options.logX ? tickText : undefined },
             { label: options.yLabel, size: 70, values: options.logY ? tickText : undefined }],
      series: uSeries, cursor: { drag: { x: true, y: true } },
      hooks: { drawClear: options.band ? [function (u) { shade(u, options.band); }] : [],
               draw: [function () { if (!drawn) { drawn = true; oneDrawn(); } }] }
    }, data, holder);
    charts.push({
      check: function () {
        var result = { name: name, points: [], pixels: [] };
        for (var i = 0; i < series.length; i++) {
          result.points.push(nonNull(series[i].values));
          result.pixels.push(pixelsOf(plot.ctx.canvas, series[i].colour));
        }
        return result;
      }
    });
  }

  // The latency heatmap: x the column of windows, y the latency bands on a log axis, colour the
  // commands (log scale); the pointer shows a cell's figures.
  function heatmap(box, name, heat) {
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
    var w = width(), h = 300, left = 90, bottom = 30, top = 10;
    canvas.width = w;
    canvas.height = h;
    holder.appendChild(canvas);
    var readout = element("p", "Point at a cell for its figures.", "readout");
    holder.appendChild(readout);
    var ctx = canvas.getContext("2d");
    var plotW = w - left - 10, plotH = h - bottom - top, bands = highBand - lowBand + 1;
    var cellW = plotW / columns, cellH = plotH / bands;
    var seconds = heat.window_s * heat.windows_per_column;
    ctx.fillStyle = "#ffffff";
    ctx.fillRect(0, 0, w, h);
    var lookup = {};
    for (c = 0; c < cells.length; c++) {
      var column = cells[c][0];
      for (k = 1; k < cells[c].length; k += 2) {
        var band = cells[c][k], count = cells[c][k + 1];
        var shade = Math.log(1 + count) / Math.log(1 + most);
        var hue = 240 - 240 * shade;
        ctx.fillStyle = "hsl(" + hue.toFixed(1) + ",85%," + (70 - 25 * shade).toFixed(1) + "%)";
        ctx.fillRect(left + column * cellW, top + (highBand - band) * cellH, Math.max(1, cellW), Math.max(1, cellH));
        lookup[column + ":" + band] = count;
      }
    }
    ctx.fillStyle = "#000000";
    ctx.font = "11px sans-serif";
    ctx.textAlign = "right";
    for (var b = lowBand; b <= highBand + 1; b += Math.max(1, Math.round(bands / 8))) {
      var y = top + (highBand + 1 - b) * cellH;
      ctx.fillText(String(Number(edges[b].toPrecision(3))) + " ms", left - 4, y + 4);
    }
    ctx.textAlign = "center";
    for (var t = 0; t <= 4; t++) {
      ctx.fillText(String(Number((columns * seconds * t / 4).toPrecision(4))) + " s", left + plotW * t / 4, h - 10);
    }
    ctx.strokeStyle = "#000000";
    ctx.strokeRect(left, top, plotW, plotH);
    canvas.addEventListener("mousemove", function (event) {
      var rect = canvas.getBoundingClientRect();
      var col = Math.floor((event.clientX - rect.left - left) / cellW);
      var bd = highBand - Math.floor((event.clientY - rect.top - top) / cellH);
      if (col < 0 || col >= columns || bd < lowBand || bd > highBand) return;
      var n = lookup[col + ":" + bd] || 0;
      readout.textContent = "from " + col * seconds + " s to " + (col + 1) * seconds + " s, " + edges[bd] + " ms to " +
        edges[bd + 1] + " ms: " + n + " commands";
    });
    charts.push({
      check: function () { return { name: name, points: [cellCount], pixels: [paintedPixels(canvas)] }; }
    });
  }

  // Many drives' p99.9 over time: a row a drive, x the seconds of its runs of windows, colour the
  // p99.9 (log scale, blue the lowest, red the highest); a run without a p99.9 stays blank. The
  // pointer shows a cell's drive, time and figure.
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
    var w = width(), left = 70, bottom = 30, top = 10, plotW = w - left - 10, plotH = rowH * rows.length;
    var h = plotH + top + bottom;
    canvas.width = w;
    canvas.height = h;
    holder.appendChild(canvas);
    var readout = element("p", "Point at a cell for its figures. Colour: p99.9 from " + low + " ms (blue) to " + high +
      " ms (red), on a log scale.", "readout");
    holder.appendChild(readout);
    var ctx = canvas.getContext("2d");
    ctx.fillStyle = "#ffffff";
    ctx.fillRect(0, 0, w, h);
    var ratio = high > low ? Math.log(high / low) : 1;
    for (var r = 0; r < rows.length; r++) {
      var series = rows[r].s, cellW = plotW * series.point_s / span;
      for (k = 0; k < series.p99_9_ms.length; k++) {
        v = series.p99_9_ms[k];
        if (v === null || !(v > 0)) continue;
        var shade = high > low ? Math.log(v / low) / ratio : 1;
        ctx.fillStyle = "hsl(" + (240 - 240 * shade).toFixed(1) + ",85%," + (70 - 25 * shade).toFixed(1) + "%)";
        ctx.fillRect(left + k * cellW, top + r * rowH, Math.max(1, cellW), rowH);
      }
    }
    ctx.fillStyle = "#000000";
    ctx.font = "11px sans-serif";
    ctx.textAlign = "right";
    var every = Math.max(1, Math.ceil(12 / rowH));
    for (r = 0; r < rows.length; r += every) ctx.fillText("drive " + rows[r].drive, left - 4, top + r * rowH + rowH / 2 + 4);
    ctx.textAlign = "center";
    for (var t = 0; t <= 4; t++) {
      ctx.fillText(String(Number((span * t / 4).toPrecision(4))) + " s", left + plotW * t / 4, h - 10);
    }
    ctx.strokeStyle = "#000000";
    ctx.strokeRect(left, top, plotW, plotH);
    canvas.addEventListener("mousemove", function (event) {
      var rect = canvas.getBoundingClientRect();
      var row = Math.floor((event.clientY - rect.top - top) / rowH);
      if (row < 0 || row >= rows.length) return;
      var at = rows[row].s, x = (event.clientX - rect.left - left) / plotW * span;
      var point = Math.floor(x / at.point_s);
      if (x < 0 || point >= at.p99_9_ms.length) return;
      var figure = at.p99_9_ms[point];
      readout.textContent = "drive " + rows[row].drive + ", from " + point * at.point_s + " s to " + (point + 1) * at.point_s +
        " s: p99.9 " + (figure === null ? "- (too few commands)" : figure + " ms");
    });
    charts.push({
      check: function () { return { name: name, points: [cellCount], pixels: [paintedPixels(canvas)] }; }
    });
  }

  function table(box, head, rows) {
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
          tr.appendChild(element("td", ms(cell)));
        }
      }
      t.appendChild(tr);
    }
    box.appendChild(t);
  }
  // `address`: a file beside the page, its name's bytes percent-encoded by the writer (a name that
  // is not UTF-8 has no string here that encodeURIComponent could make it from).
  function link(address, text) {
    var a = element("a", text);
    a.href = address;
    return a;
  }

  // A block whose "indexed" columns name figures by their index into its "values" (the timeline's
  // percentiles): the rows with the figures themselves.
  function decodedRows(block) {
    if (!block.indexed) return block.rows;
    var rows = [];
    for (var r = 0; r < block.rows.length; r++) {
      var row = block.rows[r].slice();
      for (var c = 0; c < block.indexed.length; c++) {
        var at = block.indexed[c];
        if (row[at] !== null && row[at] !== undefined) row[at] = block.values[row[at]];
      }
      rows.push(row);
    }
    return rows;
  }

  function drivePage(d) {
    var q = d.qos;
    var directions = d.combine_stats ? [["all", "All"]] : [["read", "Read"], ["write", "Write"], ["all", "All"]];
    var rows = d.timeline.length > 0 ? decodedRows(d.timeline[0]) : [];
    var length = 0;
    for (var i = 0; i < rows.length; i++) length = Math.max(length, rows[i][0] + rows[i][1]);
    var head = element("header");
    head.appendChild(element("h1", "Drive " + d.drive + ": command completion times"));
    if (d.drives_page !== null) head.appendChild(link(d.drives_page, "All drives"));
    page.appendChild(head);
    var facts = [["Drive", d.drive], ["Data file", d.data_file], ["Written (UTC)", d.written],
                 ["Sampling Resolution", d.resolution_us + " us"], ["Combine Stats", d.combine_stats],
                 ["Logscale X", d.logscale_x], ["Logscale Y", d.logscale_y],
                 ["Commands counted", q.all.count + " (reads " + q.read.count + ", writes " + q.write.count + ")"],
                 ["Test length", length.toFixed(3) + " s (" + rows.length + " windows of " + q.timeline.window_s + " s)"]];
    var dl = element("dl");
    for (i = 0; i < facts.length; i++) {
      dl.appendChild(element("dt", facts[i][0]));
      dl.appendChild(element("dd", facts[i][1]));
    }
    head.appendChild(dl);

    var box = section("QoS", "Percentiles from the whole test's fio-layout buckets below 2 s (at most 1.6 % above the true time, " +
      "1 ns below 128 ns) and from its exact long times from 2 s on; " +
      "the legend's mean is from the bins, the exact mean from every command's time.");
    var qrows = [];
    for (i = 0; i < 3; i++) {
      var key = ["read", "write", "all"][i], f = q[key], p = f.percentiles_fine_ms;
      qrows.push([["Read", "Write", "All"][i], f.count, shown(f.mean_ms), shown(f.mean_exact_ms), shown(f.stddev_exact_ms), fixed(p["50"], 6),
                  fixed(p["90"], 6), fixed(p["99"], 6), fixed(p["99.9"], 6), fixed(p["99.99"], 6), fixed(p["99.999"], 6),
                  fixed(f.max_exact_ms, 6)]);
    }
    table(box, ["", "count", "mean (ms)", "exact mean (ms)", "exact stddev (ms)", "p50", "p90", "p99", "p99.9", "p99.99",
                "p99.999", "max (ms)"], qrows);

    // The histogram: the data file's groups, then its long times.
    box = section("Histogram", "The data file's groups of " + d.group_bins + " bins of " + d.resolution_us +
      " us and its long times; drag to zoom, double-click to reset.");
    var points = d.histogram.binned.concat(d.histogram.long);
    var floor = d.resolution_us / 2000;
    var xs = [], reads = [], writes = [], all = [];
    for (i = 0; i < points.length; i++) {
      var x = points[i][0];
      if (d.logscale_x && x <= 0) x = floor;
      if (xs.length > 0 && x <= xs[xs.length - 1]) x = xs[xs.length - 1] * (1 + 1e-9) + 1e-9;
      xs.push(x);
      var zero = d.logscale_y ? null : 0;
      reads.push(points[i][1] > 0 ? points[i][1] : zero);
      writes.push(points[i][2] > 0 ? points[i][2] : zero);
      all.push(points[i][1] + points[i][2]);
    }
    var hseries = d.combine_stats ? [{ label: "All", colour: colours.All, values: all }]
      : [{ label: "Read", colour: colours.Read, values: reads }, { label: "Write", colour: colours.Write, values: writes }];
    lineChart(box, "histogram", "Command completion times", xs, hseries,
              { logX: d.logscale_x, logY: d.logscale_y, xLabel: "Completion Time (ms)", yLabel: "Commands",
                paths: function () { return uPlot.paths.bars({ size: [0.8, 12], align: 1 }); } });

    // The exceedance curves, log-log, one per direction of the exceedance file (written or not).
    box = section("Exceedance", "The fraction of commands taking at least each time.");
    var tables = [], eseries = [];
    for (i = 0; i < d.exceedance.length; i++) {
      var block = d.exceedance[i], bx = [], by = [];
      for (var r = 0; r < block.rows.length; r++) {
        var ex = block.rows[r][0] > 0 ? block.rows[r][0] : floor;
        if (bx.length > 0 && ex <= bx[bx.length - 1]) continue;
        bx.push(ex);
        // The fraction as the exceedance file has it: the commands over the direction's count.
        by.push(block.rows[r][1] > 0 ? block.rows[r][1] / block.count : null);
      }
      tables.push([bx, by]);
      eseries.push({ label: block.title, colour: colours[block.title] || colours.All, values: null });
    }
    if (tables.length > 0) {
      var joined = uPlot.join(tables);
      for (i = 0; i < eseries.length; i++) eseries[i].values = joined[i + 1];
      lineChart(box, "exceedance", "Drive Command Time Exceedance", joined[0], eseries,
                { logX: true, logY: true, xLabel: "Completion Time (ms)", yLabel: "Fraction", spanGaps: true,
                  paths: function () { return uPlot.paths.stepped({ align: 1 }); } });
    } else {
      box.appendChild(element("p", "No commands counted.", "note"));
    }

    // The timeline: IOPS above, the percentiles below (log axis); an idle window has no figure.
    // Steady state: the shortest rounds that reached it, shaded on both charts.
    var steady = null, judged = q.steady_state && q.steady_state.length > 0;
    for (i = 0; judged && i < q.steady_state.length && steady === null; i++) {
      if (q.steady_state[i].steady) steady = q.steady_state[i];
    }
    box = section("Timeline", "One row a window of the timeline file; an idle window is 0 IOPS and has no percentile. " +
      (steady !== null ? "Steady state of all commands (SNIA PTS's rule, rounds of " + steady.round_s + " s): from " +
        steady.from_s + " s to " + steady.to_s + " s, shaded." : judged ? "Steady state of all commands: not reached." :
        "Steady state of all commands: not judged (fewer than 5 rounds of 1 s)."));
    var band = steady !== null ? [steady.from_s, steady.to_s] : undefined;
    var lanes = d.combine_stats ? ["All"] : ["Read", "Write"];
    var tx = [], iops = [], perc = [];
    for (i = 0; i < lanes.length; i++) { iops.push([]); perc.push([[], [], [], []]); }
    for (r = 0; r < rows.length; r++) {
      tx.push(rows[r][0]);
      for (i = 0; i < lanes.length; i++) {
        var at = 2 + 5 * i, lengthS = rows[r][1] > 0 ? rows[r][1] : 1;
        iops[i].push(Math.round(rows[r][at] / lengthS));
        for (var k = 0; k < 4; k++) {
          var v = rows[r][at + 1 + k];
          perc[i][k].push(rows[r][at] > 0 && v !== null && v > 0 ? v : null);
        }
      }
    }
    var iseries = [], pseries = [], names = ["p50", "p99", "p99.9", "max"];
    for (i = 0; i < lanes.length; i++) {
      iseries.push({ label: lanes[i] + " IOPS", colour: colours[lanes[i]], values: iops[i] });
      for (k = 0; k < 4; k++) {
        pseries.push({ label: lanes[i] + " " + names[k], colour: percentileColours[k], values: perc[i][k],
                       dash: i === 1 ? [6, 3] : undefined });
      }
    }
    lineChart(box, "timeline-iops", "IOPS", tx, iseries, { xLabel: "Time (s)", yLabel: "IOPS", height: 220, band: band });
    lineChart(box, "timeline-percentiles", "Latency percentiles by window", tx, pseries,
              { logY: true, xLabel: "Time (s)", yLabel: "ms", band: band });

    box = section("Latency heatmap", "x: the histogram log's windows (" + d.heatmap.windows_per_column +
      " to a column), y: latency, two bands to each doubling; colour: commands of both directions.");
    heatmap(box, "heatmap", d.heatmap);
  }

  function drivesPage(d) {
    var head = element("header");
    head.appendChild(element("h1", d.drives.length + " drives: command completion times"));
    head.appendChild(element("p", "Written (UTC) " + d.written));
    page.appendChild(head);
    var slowest = d.table["slowest_p99.9"];
    var box = section("Drives", slowest === null ? "No drive has a p99.9 yet." :
      "Slowest at p99.9: drive " + slowest.drives.join(", ") + " (" + fixed(slowest["p99.9_ms"], 3) + " ms, " +
      slowest.times_median.toFixed(2) + " times the median drive's " + fixed(slowest["median_p99.9_ms"], 3) + " ms).");
    var rows = [], pages = {};
    for (var i = 0; i < d.drives.length; i++) pages[d.drives[i].drive] = d.drives[i].page;
    for (i = 0; i < d.table.drives.length; i++) {
      var t = d.table.drives[i], a = t.all || {};
      // A drive whose latest report wrote no page has no link: nothing of an earlier run stands for it.
      var name = pages[t.drive] ? link(pages[t.drive], "drive " + t.drive) : "drive " + t.drive;
      rows.push([name, t.report, t.written, t.data_file, a.count, fixed(a.p50_ms, 3),
                 fixed(a.p99_ms, 3), fixed(a["p99.9_ms"], 3), fixed(a["p99.99_ms"], 3), fixed(a.max_ms, 3)]);
    }
    table(box, ["drive", "report", "written (UTC)", "data file", "commands", "p50 (ms)", "p99", "p99.9", "p99.99", "max"], rows);

    box = section("p99.9 over time", "Each drive's p99.9 of all commands in runs of its histogram log's windows" +
      (d.drives.length > driveColours.length ? ", a row a drive." : "."));
    var tables = [], series = [], etables = [], eseries = [];
    for (i = 0; i < d.drives.length; i++) {
      var s = d.drives[i].series;
      if (s === null) continue;
      var xs = [], ys = [];
      for (var k = 0; k < s.p99_9_ms.length; k++) { xs.push(k * s.point_s); ys.push(s.p99_9_ms[k]); }
      var colour = driveColours[i % driveColours.length];
      if (xs.length > 0) {
        tables.push([xs, ys]);
        series.push({ label: "drive " + d.drives[i].drive, colour: colour });
      }
      if (s.exceedance.length > 0) {
        var bx = [], by = [], curve = s.exceedance[0], rowsE = curve.rows, floor = 0.0005;
        for (k = 0; k < rowsE.length; k++) {
          var x = rowsE[k][0] > 0 ? rowsE[k][0] : floor;
          if (bx.length > 0 && x <= bx[bx.length - 1]) continue;
          bx.push(x);
          by.push(rowsE[k][1] > 0 ? rowsE[k][1] / curve.count : null);
        }
        etables.push([bx, by]);
        eseries.push({ label: "drive " + d.drives[i].drive, colour: colour });
      }
    }
    function draw(b, name, title, tbls, ser, opts) {
      if (tbls.length === 0) { b.appendChild(element("p", "No drive's report has figures yet.", "note")); return; }
      var joined = uPlot.join(tbls);
      for (var j = 0; j < ser.length; j++) ser[j].values = joined[j + 1];
      lineChart(b, name, title, joined[0], ser, opts);
    }
    // More drives than colours: a row a drive rather than a line each.
    if (d.drives.length > driveColours.length) {
      drivesHeatmap(box, "drives-p99.9-heatmap", d.drives);
    } else {
      draw(box, "drives-p99.9", "p99.9 of all commands", tables, series,
           { logY: true, xLabel: "Time (s)", yLabel: "ms", spanGaps: false });
    }
    box = section("Exceedance", "Each drive's fraction of all commands taking at least each time.");
    draw(box, "drives-exceedance", "Exceedance of all commands", etables, eseries,
         { logX: true, logY: true, xLabel: "Completion Time (ms)", yLabel: "Fraction", spanGaps: true,
           paths: function () { return uPlot.paths.stepped({ align: 1 }); } });
  }

  try {
    var data = JSON.parse(document.getElementById("report-data").textContent);
    waiting++;
    if (data.kind === "drives") drivesPage(data); else drivePage(data);
    oneDrawn();
  } catch (error) {
    errors.push(String(error && error.stack ? error.stack : error));
    if (!checking) throw error;
    finish();
  }
})();
