// The report page's script, part 3 of 4 (joined in order at build time, inside the function that
// report_page.js opens): a drive's page, its QoS tables, steady state, histogram and timeline.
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

