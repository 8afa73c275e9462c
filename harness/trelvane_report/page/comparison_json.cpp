/*
 * Writes a finished comparison as JSON: comparisonJson gives the report of figures and verdicts,
 * and comparisonPageData wraps that same text with the curves and timelines that the page draws.
 * Nothing is judged here; verdicts, thresholds and standard errors are printed as the comparison
 * holds them, while differences, ratios and curve points are worked out from its figures and
 * buckets. A value that cannot be given becomes null and keeps its place, so that parallel arrays
 * stay aligned by index.
 */
#include "comparison_json.h"

#include <algorithm>

#include "trelvane_report/merge/number_text.h"
#include "trelvane_report/page/json_text.h"

namespace trelvane_report {

const char* const kNoiseMethodText =
    "Noise: the method of batch means. Each run's windows with commands are cut into up to 10 batches of "
    "consecutive windows; each batch's percentile is taken from its buckets, and the standard error of the run's "
    "figure is the batches' standard deviation over the square root of their number, never less than the rank's own "
    "standard error (the times either side of the percentile's rank by sqrt(n p (1 - p)) commands, half their span), "
    "which holds for independent commands and which a run of one window still has. A percentile is worse (or "
    "better) when B - A exceeds twice the standard error of the difference, sqrt(se_A^2 + se_B^2), and one bucket "
    "step (1/64 of A), which no report resolves. Batches rather than single windows, because a window of one second "
    "has too few commands for a tail percentile and neighbouring seconds move together, which batches of "
    "consecutive windows keep inside a batch; rather than a bootstrap, because it needs one pass over the windows "
    "and gives the same figure every time. Counts, means, deviations, "
    "minimum and maximum are shown, not judged: the maximum is one command, and the mean follows it.";

namespace {

// A count whole, a mean or deviation as the QoS file gives it, a time as a bucket's edge: in ns.
std::string figureText(const Figure& figure, const std::string& name) {
  if (!figure.present) return "null";
  // The value is held as a floating-point number; the cast prints a count without a point or
  // exponent.
  if (name == "count") return countText(static_cast<std::uint64_t>(figure.value));
  if (name == "mean_exact" || name == "std_exact") return numberText(figure.value);
  return fixedText(figure.value, 6);
}

std::string runJson(const ReportRun& run) {
  return "{\"base\": " + jsonString(run.base) + ", \"resolution_us\": " + std::to_string(run.resolutionUs) +
         ", \"combine_stats\": " + (run.combineStats ? "true" : "false") +
         ", \"windows\": " + std::to_string(run.windows.size()) +
         ", \"window_s\": " + std::to_string(run.windowSeconds) + "}";
}

// The difference is B less A and the ratio B over A, so for a time a positive difference or a
// ratio above 1 means that B is slower.
std::string figureJson(const FigureComparison& figure) {
  const bool whole = figure.name == "count";
  std::string text = "{\"figure\": " + jsonString(figure.name) + ", \"a\": " + figureText(figure.a, figure.name) +
                     ", \"b\": " + figureText(figure.b, figure.name);
  // A figure that only one run has is still shown for that run, but everything that needs both,
  // the noise fields included, becomes null. The verdict is written either way.
  const bool both = figure.a.present && figure.b.present;
  text += ", \"b_minus_a\": ";
  if (!both)
    text += "null";
  else if (whole)
    text += std::to_string(static_cast<long long>(figure.b.value) - static_cast<long long>(figure.a.value));
  else
    text += fixedText(figure.b.value - figure.a.value, 6);
  text += ", \"b_over_a\": ";
  // A zero in A gives null, since the division would yield infinity or no number, and JSON can
  // write neither.
  text += both && figure.a.value != 0 ? fixedText(figure.b.value / figure.a.value, 6) : "null";
  if (figure.isPercentile) {
    // The standard error is written even when no batches measured it, as it then still holds the
    // rank's share.
    const auto noise = [&](const Noise& n) { return both ? fixedText(n.standardErrorMs, 6) : std::string("null"); };
    const auto batches = [&](const Noise& n) {
      // 0 batches tells the reader that the batch method gave no error for this run, whereas null
      // means that the figure was missing from one of the runs.
      return both ? std::to_string(n.measured ? n.batches : 0) : std::string("null");
    };
    text += ", \"se_a_ms\": " + noise(figure.noiseA) + ", \"se_b_ms\": " + noise(figure.noiseB);
    text += ", \"batches_a\": " + batches(figure.noiseA) + ", \"batches_b\": " + batches(figure.noiseB);
    text += ", \"threshold_ms\": " + (both ? fixedText(figure.thresholdMs, 6) : std::string("null"));
    text += ", \"verdict\": " + jsonString(verdictName(figure.verdict));
  }
  return text + "}";
}

// The nines of the spectrum: -log10(1 - p / 100) on the page's axis.
const double kSpectrum[] = {1,  5,  10,   20,   30,    40,    50,     60,     70,      80,     90,
                            95, 99, 99.5, 99.9, 99.95, 99.99, 99.995, 99.999, 99.9995, 99.9999};

std::string curvesJson(const Comparison& comparison, std::size_t side) {
  const ReportRun* runs[2] = {comparison.a, comparison.b};
  std::string text = "{\"percentiles\": [";
  for (std::size_t i = 0; i < sizeof kSpectrum / sizeof kSpectrum[0]; ++i)
    text += (i ? ", " : "") + numberText(kSpectrum[i]);
  text += "]";
  for (std::size_t run = 0; run < 2; ++run) {
    const SideCurves& curves = comparison.curves[run][side];
    // Both runs are asked for the same percentiles, so entry i of either array belongs to entry i
    // of "percentiles".
    text += std::string(run == 0 ? ", \"spectrum_a_ms\": [" : ", \"spectrum_b_ms\": [");
    const Figure max = runs[run]->qos[side].maxExactMs;
    for (std::size_t i = 0; i < sizeof kSpectrum / sizeof kSpectrum[0]; ++i) {
      // The half rounds to the nearest whole ppm, as the product of a binary fraction can fall
      // just short and the cast would cut it down: 99.9 becomes 999000, and 99.9999 becomes
      // 999999.
      const std::uint32_t ppm = static_cast<std::uint32_t>(kSpectrum[i] * 10000 + 0.5);
      std::uint64_t ns = 0;
      std::string value = "null";
      // The tail of a short run stays null: a percentile with too few commands beyond it is
      // refused, not estimated.
      if (percentileNs(curves.buckets, curves.total, ppm, ns)) {
        double ms = static_cast<double>(ns) / 1e6;
        if (max.present && ms > max.value) ms = max.value;  // never above the longest command
        value = numberText(ms);
      }
      text += (i ? ", " : "") + value;
    }
    text += "]";
  }
  // The exceedance curves on the buckets either run has: the time (a bucket's lower edge) and each
  // run's fraction of commands taking at least that long.
  text += ", \"exceedance_ms\": [";
  // The fractions are gathered apart while the times go straight into the text, so one pass over
  // the buckets fills all three arrays.
  std::string fractions[2];
  // Each run's commands in the buckets from `bucket` up: those taking at least its lower edge.
  std::uint64_t atLeast[2] = {};
  // Bucket 0 is taken off at the start because the loop begins at bucket 1. Counts of 5, 0, 3, 2
  // start at 10 - 5 = 5, give 0.5 at bucket 2, and after its 3 are taken off 0.2 at bucket 3. Both
  // runs' buckets must have their full length here, even where a run has no commands.
  for (std::size_t run = 0; run < 2; ++run) {
    atLeast[run] = comparison.curves[run][side].total - comparison.curves[run][side].buckets[0];
  }
  bool first = true;
  for (unsigned bucket = 1; bucket < kLatencyBuckets; ++bucket) {
    const std::uint64_t inA = comparison.curves[0][side].buckets[bucket];
    const std::uint64_t inB = comparison.curves[1][side].buckets[bucket];
    // A bucket that only one run has still adds an entry to both curves, as they share one array
    // of times.
    if (inA != 0 || inB != 0) {
      text += (first ? "" : ", ") + msOfNs(bucketLowerNs(bucket));
      for (std::size_t run = 0; run < 2; ++run) {
        const std::uint64_t total = comparison.curves[run][side].total;
        fractions[run] += (first ? "" : ", ");
        // Null ends a run's curve once no command of it is left at this time or beyond, while the
        // other run's curve may go on; it also keeps an empty run from dividing by zero.
        fractions[run] += total == 0 || atLeast[run] == 0
                              ? std::string("null")
                              : numberText(static_cast<double>(atLeast[run]) / static_cast<double>(total));
      }
      first = false;
    }
    // Taken off only after the bucket is written, since its own commands count as lasting at least
    // its lower edge.
    atLeast[0] -= inA;
    atLeast[1] -= inB;
  }
  text += "], \"exceedance_a\": [" + fractions[0] + "], \"exceedance_b\": [" + fractions[1] + "]}";
  return text;
}

std::string timelineJson(const ReportRun& run) {
  std::string text = "{\"columns\": [";
  for (std::size_t i = 0; i < run.timeline.columns.size(); ++i) {
    text += (i ? ", " : "") + jsonString(run.timeline.columns[i], JsonPlace::Script);
  }
  text += "], \"rows\": [";
  for (std::size_t r = 0; r < run.timeline.rows.size(); ++r) {
    text += r ? ",\n[" : "\n[";
    const auto& row = run.timeline.rows[r];
    // An absent cell is written as null rather than left out, so the cells after it keep their
    // columns.
    for (std::size_t i = 0; i < row.size(); ++i)
      text += (i ? "," : "") + (row[i].present ? numberText(row[i].value) : "null");
    text += "]";
  }
  return text + "]}";
}

}  // namespace

// Both run pointers are followed unchecked, so the comparison must have its runs set, and they
// must outlive it.
std::string comparisonJson(const Comparison& comparison) {
  std::string text = "{\"a\": " + runJson(*comparison.a) + ",\n \"b\": " + runJson(*comparison.b) + ",\n";
  text += " \"noise\": {\"method\": \"batch means\", \"batches_at_most\": " + std::to_string(kMaxBatches) +
          ", \"standard_errors\": " + numberText(kNoiseFactor) + ", \"bucket_step\": \"1/64\"},\n";
  // The overall verdict comes from the comparison's own flag, the list after it from the figures'
  // verdicts. "no worse" also covers runs where nothing could be compared.
  text += std::string(" \"verdict\": ") + (comparison.worse ? "\"worse\"" : "\"no worse\"") + ", \"worse\": [";
  bool first = true;
  for (std::size_t side = 0; side < kSides; ++side) {
    for (const FigureComparison& figure : comparison.sides[side].figures) {
      if (figure.verdict != Verdict::Worse) continue;
      text += (first ? "" : ", ") + jsonString(std::string(kSideNames[side]) + " " + figure.name);
      first = false;
    }
  }
  text += "]";
  for (std::size_t side = 0; side < kSides; ++side) {
    const SideComparison& out = comparison.sides[side];
    text += std::string(",\n \"") + kSideNames[side] + "\": ";
    // A side without commands in either run keeps its key, with null in place of the array.
    if (!out.present) {
      text += "null";
      continue;
    }
    text += "[";
    for (std::size_t i = 0; i < out.figures.size(); ++i)
      text += std::string(i ? ",\n  " : "\n  ") + figureJson(out.figures[i]);
    text += "]";
  }
  return text + "}\n";
}

// `json` goes in as it stands, as an object and not as a quoted string, so it must be a complete
// JSON value such as comparisonJson returns.
std::string comparisonPageData(const Comparison& comparison, const std::string& json) {
  std::string text =
      "{\"comparison\": " + json + ",\"noise_method\": " + jsonString(kNoiseMethodText) + ",\n\"curves\": {";
  bool first = true;
  for (std::size_t side = 0; side < kSides; ++side) {
    if (!comparison.sides[side].present) continue;
    // A side can be present and still have no bucket counts in either run; it then gets no curves
    // entry at all, so a reader of "curves" must expect missing sides.
    if (comparison.curves[0][side].total == 0 && comparison.curves[1][side].total == 0) continue;
    text += std::string(first ? "" : ",\n") + "\"" + kSideNames[side] + "\": " + curvesJson(comparison, side);
    first = false;
  }
  text +=
      "},\n\"timeline_a\": " + timelineJson(*comparison.a) + ",\n\"timeline_b\": " + timelineJson(*comparison.b) + "}";
  // Applied once to the assembled text, so the embedded comparison passes through it too.
  return jsonForScript(text);
}

}  // namespace trelvane_report
