// The report page's script, part 2 of 4 (joined in order at build time, inside the function that
// report_page.js opens): the shade behind the timeline's lines, the heatmaps, the tables, links,
// downloads and the spectrum and histogram charts.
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
  // Opaque and near: the series' colours, and their antialiased edges over it, are far from it.
  function shadedRange(plot, image) { return colourSpan(plot, image, rgbOf(steadyShade), 24, 200); }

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

