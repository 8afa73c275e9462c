// The report page's script, part 4 of 4 (joined in order at build time, inside the function that
// report_page.js opens): the drives page, then what starts the drawing and closes the function.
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
