// The pages of trelvane-report: reads the embedded figures, builds the tables with text nodes
// (never markup from the figures), draws the charts with uPlot and the heatmap on a canvas. Opened
// with the fragment #check (as the browser tests open it), it also collects the page's errors and,
// when every chart is drawn, says so: the element #drawn-report holds what each chart drew (its
// points and the pixels of its colours), and the root element's data-drawn attribute is set.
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
  var runColours = { a: "#1f77b4", b: "#d62728" };
  var laneColours = ["#1f77b4", "#d62728", "#2ca02c"];
  var page = document.getElementById("page");
  var charts = [];
  var waiting = 0;
  var building = true;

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
  function shown(value) { return value === null || value === undefined ? "-" : String(value); }
  function width() { return Math.max(480, Math.min(1100, (page.clientWidth || 1000) - 20)); }
  function tickText(u, splits) {
    return splits.map(function (v) { return v === null || v === undefined ? "" : String(Number(v.toPrecision(3))); });
  }
  function nonNull(values) {
    var n = 0;
    for (var i = 0; i < values.length; i++) if (values[i] !== null && values[i] !== undefined) n++;
    return n;
  }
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
    if (waiting === 0 && !building) setTimeout(finish, 0);
  }

  // A uPlot chart; `series` each {label, colour, values, dash}.
  function lineChart(box, name, title, xs, series, options) {
    options = options || {};
    var holder = element("div", null, "chart");
    box.appendChild(holder);
    if (xs.length === 0) {
      holder.appendChild(element("p", "No figures to draw.", "note"));
      return;
    }
    var data = [xs];
    var uSeries = [{ label: options.xLabel || "x" }];
    for (var i = 0; i < series.length; i++) {
      data.push(series[i].values);
      uSeries.push({
        label: series[i].label, stroke: series[i].colour, width: 1.5, spanGaps: options.spanGaps !== false, dash: series[i].dash,
        points: { show: xs.length < 60, size: 6, fill: series[i].colour },
        value: function (u, v) { return v === null || v === undefined ? "-" : String(v); }
      });
    }
    var drawn = false;
    waiting++;
    var plot = new uPlot({
      title: title, width: width(), height: options.height || 300,
      scales: { x: { time: false, distr: options.logX ? 3 : 1, range: options.xRange },
                y: { distr: options.logY ? 3 : 1, range: options.yRange } },
      axes: [{ label: options.xLabel, splits: options.xSplits,
               values: options.xValues || (options.logX ? tickText : undefined) },
             { label: options.yLabel, size: 70, values: options.logY ? tickText : undefined }],
      series: uSeries, cursor: { drag: { x: true, y: true } },
      hooks: { draw: [function () { if (!drawn) { drawn = true; oneDrawn(); } }] }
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

  // A table whose columns sort on a click (numbers as numbers, "-" last).
  function sortableTable(box, headers, rows, classes) {
    var table = element("table");
    var head = element("tr");
    var body = element("tbody");
    var order = rows.map(function (row, i) { return i; });
    function fill() {
      while (body.firstChild) body.removeChild(body.firstChild);
      order.forEach(function (r) {
        var tr = element("tr");
        rows[r].forEach(function (cell, c) { tr.appendChild(element("td", shown(cell), classes ? classes[r][c] : "")); });
        body.appendChild(tr);
      });
    }
    headers.forEach(function (header, c) {
      var th = element("th", header, "sortable");
      var descending = true;
      th.addEventListener("click", function () {
        order.sort(function (x, y) {
          var u = rows[x][c], v = rows[y][c];
          if (u === null || u === undefined) return 1;
          if (v === null || v === undefined) return -1;
          var d = typeof u === "number" && typeof v === "number" ? u - v : String(u).localeCompare(String(v));
          return descending ? -d : d;
        });
        descending = !descending;
        fill();
      });
      head.appendChild(th);
    });
    var thead = element("thead");
    thead.appendChild(head);
    table.appendChild(thead);
    table.appendChild(body);
    fill();
    box.appendChild(table);
    return table;
  }

  // The nines of a percentile: 90 is 1, 99.9 is 3.
  function nines(p) { return -Math.log10(1 - p / 100); }
  var sideTitles = { read: "Reads", write: "Writes", all: "All commands" };

  function drawCompare(data) {
    var c = data.comparison;
    page.appendChild(element("h1", "Two runs compared: B against A"));
    var dl = element("dl");
    [["A", c.a], ["B", c.b]].forEach(function (pair) {
      dl.appendChild(element("dt", pair[0]));
      dl.appendChild(element("dd", pair[1].base + " (" + pair[1].windows + " windows of " + pair[1].window_s +
                             " s, resolution " + pair[1].resolution_us + " us)"));
    });
    page.appendChild(dl);
    var verdict = element("p", c.verdict === "worse" ? "B is worse than A beyond the noise at: " + c.worse.join(", ")
                                                     : "No percentile of B is worse than A's beyond the noise.",
                          c.verdict === "worse" ? "verdict-worse" : "verdict-ok");
    verdict.id = "verdict";
    page.appendChild(verdict);
    page.appendChild(element("p", data.noise_method, "note"));

    var table = section("The QoS tables", "Times in ms; percentiles are the QoS files' fine ones (fio's buckets, at most 1.6 % above the truth). se: the standard error of a run's figure (batch means); -: too few commands.");
    ["read", "write", "all"].forEach(function (side) {
      var figures = c[side];
      if (!figures) return;
      table.appendChild(element("h3", sideTitles[side]));
      var rows = [], classes = [];
      figures.forEach(function (f) {
        rows.push([f.figure, f.a, f.b, f.b_minus_a, f.b_over_a, f.se_a_ms, f.se_b_ms, f.threshold_ms, f.verdict]);
        var cls = ["", "", "", "", "", "", "", "", ""];
        if (f.verdict === "worse") cls[8] = cls[3] = "worse";
        if (f.verdict === "better") cls[8] = cls[3] = "better";
        classes.push(cls);
      });
      var t = sortableTable(table, ["figure", "A", "B", "B - A", "B / A", "se A", "se B", "beyond", "verdict"], rows, classes);
      t.id = "qos-" + side;
    });

    var spectra = section("Percentile spectra", "Each run's percentiles from its histogram log's buckets, on an axis of nines (1: p90, 3: p99.9).");
    var exceed = section("Exceedance curves", "The fraction of commands taking at least each time, from each run's histogram log's buckets.");
    Object.keys(data.curves).forEach(function (side) {
      var curves = data.curves[side];
      lineChart(spectra, "spectrum-" + side, sideTitles[side], curves.percentiles.map(nines), [
        { label: "A", colour: runColours.a, values: curves.spectrum_a_ms },
        { label: "B", colour: runColours.b, values: curves.spectrum_b_ms, dash: [6, 3] }],
        { xLabel: "percentile", yLabel: "ms", logY: true,
          xSplits: function (u, axis, min, max) {
            var splits = [];
            for (var n = Math.ceil(min); n <= max; n++) splits.push(n);
            return splits;
          },
          xValues: function (u, splits) {
            return splits.map(function (v) { return v === null ? "" : "p" + String(Number((100 - 100 * Math.pow(10, -v)).toPrecision(7))); });
          } });
      lineChart(exceed, "exceedance-" + side, sideTitles[side], curves.exceedance_ms, [
        { label: "A", colour: runColours.a, values: curves.exceedance_a },
        { label: "B", colour: runColours.b, values: curves.exceedance_b, dash: [6, 3] }],
        { xLabel: "ms", yLabel: "fraction at least", logX: true, logY: true });
    });

    var timelines = section("Timelines", "Each run's p99.9 and maximum of every window, A above B, on one time axis and one latency axis.");
    var lo = Infinity, hi = -Infinity, xmax = 1;
    [data.timeline_a, data.timeline_b].forEach(function (t) {
      t.rows.forEach(function (row) {
        xmax = Math.max(xmax, row[0] + row[1]);
        for (var i = 2; i + 4 < row.length; i += 5) {
          [row[i + 3], row[i + 4]].forEach(function (v) { if (v !== null && v > 0) { lo = Math.min(lo, v); hi = Math.max(hi, v); } });
        }
      });
    });
    var yRange = lo < Infinity ? [lo / 2, hi * 2] : undefined;
    [["a", data.timeline_a], ["b", data.timeline_b]].forEach(function (pair) {
      var t = pair[1], xs = t.rows.map(function (row) { return row[0]; }), series = [];
      for (var i = 2, lane = 0; i + 4 < t.columns.length; i += 5, lane++) {
        var name = t.columns[i].replace(/ count$/, "");
        series.push({ label: name + " p99.9", colour: laneColours[lane % 3], values: t.rows.map(function (row) { return row[i + 3]; }) });
        series.push({ label: name + " max", colour: laneColours[lane % 3], dash: [2, 3], values: t.rows.map(function (row) { return row[i + 4]; }) });
      }
      lineChart(timelines, "timeline-" + pair[0], "Run " + pair[0].toUpperCase(), xs, series,
                { xLabel: "s", yLabel: "ms", logY: true, xRange: [0, xmax], yRange: yRange, height: 240 });
    });
  }

  // The lab's drives' p99.9 over time: a row a drive, a column a window, colour on a log scale.
  function heatmap(box, name, rows, labels) {
    var holder = element("div", null, "chart");
    box.appendChild(holder);
    var columns = 0, lo = Infinity, hi = -Infinity, cellCount = 0;
    rows.forEach(function (row) {
      columns = Math.max(columns, row.length);
      row.forEach(function (v) { if (v !== null && v > 0) { lo = Math.min(lo, v); hi = Math.max(hi, v); } });
    });
    if (columns === 0 || lo === Infinity) {
      holder.appendChild(element("p", "No figures to draw.", "note"));
      return;
    }
    var canvas = element("canvas");
    var w = width(), rowHeight = Math.max(1, Math.min(12, Math.floor(1200 / rows.length)));
    canvas.width = w;
    canvas.height = rows.length * rowHeight;
    holder.appendChild(canvas);
    var ctx = canvas.getContext("2d");
    var span = Math.log(hi) - Math.log(lo) || 1;
    rows.forEach(function (row, r) {
      row.forEach(function (v, col) {
        if (v === null || !(v > 0)) return;
        var t = (Math.log(v) - Math.log(lo)) / span;
        ctx.fillStyle = "hsl(" + Math.round(240 - 240 * t) + ",80%,50%)";
        var x0 = Math.floor(col * w / columns), x1 = Math.floor((col + 1) * w / columns);
        ctx.fillRect(x0, r * rowHeight, Math.max(1, x1 - x0), rowHeight);
        cellCount++;
      });
    });
    holder.appendChild(element("p", "Rows: " + labels.length + " drives, slowest first; colour from blue (" + lo + " ms) to red (" + hi + " ms), log scale.", "note"));
    charts.push({ check: function () { return { name: name, points: [cellCount], pixels: [paintedPixels(canvas)] }; } });
  }

  function drawLab(data) {
    page.appendChild(element("h1", "The lab: " + data.drives.length + " drives of " + data.hosts + " hosts"));
    var merged = section("All commands of all drives, merged", "Merged exactly from every drive's histogram log buckets (fio's layout); percentiles at most 1.6 % above the truth. The merged log: " + data.merged_log);
    var mt = element("table");
    mt.id = "lab-merged";
    var head = element("tr");
    ["", "count", "p50", "p90", "p99", "p99.9", "p99.99", "p99.999", "max_exact"].forEach(function (h) { head.appendChild(element("th", h)); });
    mt.appendChild(head);
    ["read", "write", "all"].forEach(function (side) {
      var m = data.merged[side];
      var tr = element("tr");
      tr.appendChild(element("td", side));
      tr.appendChild(element("td", m.count));
      m.percentiles_ms.forEach(function (v) { tr.appendChild(element("td", shown(v))); });
      tr.appendChild(element("td", shown(m.max_exact_ms)));
      mt.appendChild(tr);
    });
    merged.appendChild(mt);
    var h = data.histogram;
    lineChart(merged, "lab-histogram", "Merged histogram (commands in each bucket)", h.ms, [
      { label: "reads", colour: laneColours[0], values: h.read },
      { label: "writes", colour: laneColours[1], values: h.write }],
      { xLabel: "ms", yLabel: "commands", logX: true, logY: true, spanGaps: false });

    var drives = section("Every drive, slowest first", "Sorted by p99.9 of all commands; click a column to sort by it. Times in ms (the QoS files' fine percentiles). Steady: whether the drive's test reached steady state of all commands, as its report judged it by SNIA PTS's rule, with the shortest round length that reached it and the second its measurement window began; not judged: too short a test; no verdict: a report older than the verdict.");
    function steadyWord(s) { return s === null ? "no verdict" : s.steady ? "yes" : s.judged ? "no" : "not judged"; }
    var rows = data.drives.map(function (d) {
      var s = d.steady_state;
      return [d.host, d.drive, d.count, d.read_count, d.write_count, d.p50_ms, d.p99_ms, d.p99_9_ms, d.p99_99_ms, d.max_exact_ms,
              steadyWord(s), s === null ? null : s.round_s, s === null ? null : s.from_s];
    });
    sortableTable(drives, ["host", "drive", "count", "reads", "writes", "p50", "p99", "p99.9", "p99.99", "max_exact", "steady", "round (s)", "from (s)"], rows).id = "lab-drives";
    var overTime = section("Every drive's p99.9 over time", "A row a drive (as the table above), a column a window of the drive's timeline.");
    var values = data.p99_9_values_ms;
    heatmap(overTime, "lab-p99.9-heatmap", data.drives.map(function (d) {
              return d.p99_9_over_time.map(function (i) { return i === null ? null : values[i]; });
            }),
            data.drives.map(function (d) { return d.host + " " + d.drive; }));
  }

  try {
    var data = JSON.parse(document.getElementById("report-data").textContent);
    if (document.body.getAttribute("data-kind") === "lab") drawLab(data);
    else drawCompare(data);
  } catch (error) {
    errors.push(String(error && error.stack || error));
    if (!checking) throw error;
  }
  building = false;
  if (waiting === 0) setTimeout(finish, 0);
})();
