#include "program.h"

#include "trelvane_report/inputs/report_run.h"
#include "trelvane_report/inputs/shown_path.h"
#include "trelvane_report/merge/comparison.h"
#include "trelvane_report/merge/number_text.h"
#include "trelvane_report/os/written_aside.h"
#include "trelvane_report/page/comparison_json.h"
#include "trelvane_report/page/page_frame.h"

namespace trelvane_report {

const char* const kUsage =
    "usage: trelvane-report compare A B [--out PAGE]\n"
    "       trelvane-report lab DIR... [--out PAGE]\n"
    "Reads only the files the agent writes (B.qos.json, B.clat_hist.log, B.timeline.dat, B.drives.json).\n"
    "\n"
    "compare A B   the two runs' spectra and exceedance curves overlaid, their timelines one above the other,\n"
    "              the QoS table with B - A and B / A, and for each percentile whether B is worse than A beyond\n"
    "              the noise each run's own windows show. A and B: a report's base B, one of its files, or a\n"
    "              folder of one report. Writes PAGE (default compare.html) and beside it the JSON (PAGE's\n"
    "              .html replaced by .json). Exit status 0: no percentile worse beyond the noise; 1: one is.\n"
    "lab DIR...    every drive of every host (a folder a host, HOST=DIR to name it) in one sortable table, the\n"
    "              slowest first, every drive's p99.9 over time, and all their commands merged from their\n"
    "              buckets: PAGE (default lab.html), the JSON beside it and the merged log PAGE's .html replaced\n"
    "              by .clat_hist.log, which fio's fio-histo-log-pctiles.py reads.\n"
    "Exit status 2: bad input (a missing report, a file cut short or of another version) or a file not written.\n";

int runLab(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

void line(std::FILE* to, const std::string& text) {
  std::fputs(text.c_str(), to);
  std::fputc('\n', to);
}

std::string besidePage(const std::string& page, const std::string& ending) {
  const std::string html = ".html";
  if (page.size() > html.size() && page.compare(page.size() - html.size(), html.size(), html) == 0) {
    return page.substr(0, page.size() - html.size()) + ending;
  }
  return page + ending;
}

namespace {

int runCompare(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  std::vector<std::string> runs;
  std::string page = "compare.html";
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--out") {
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        line(err, "trelvane-report compare: --out needs the page's path (--out compare.html)");
        return kBadInput;
      }
      page = arguments[++i];
    } else if (arguments[i].size() > 2 && arguments[i].compare(0, 2, "--") == 0) {
      line(err, "trelvane-report compare: unknown option " + shownText(arguments[i]) + "\n" + kUsage);
      return kBadInput;
    } else {
      runs.push_back(arguments[i]);
    }
  }
  if (runs.size() != 2) {
    line(err,
         "trelvane-report compare: give two reports, A and B (" + std::to_string(runs.size()) + " given)\n" + kUsage);
    return kBadInput;
  }
  const std::string jsonPath = besidePage(page, ".json");
  RunRead read[2];
  for (std::size_t i = 0; i < 2; ++i) {
    const BaseFound found = findReportBase(runs[i]);
    const std::string& error = found.error.empty() ? (read[i] = readReportRun(found.base)).error : found.error;
    if (!error.empty()) {
      line(err, std::string("trelvane-report compare: ") + (i == 0 ? "A: " : "B: ") + error +
                    removeEarlier({jsonPath, page}));
      return kBadInput;
    }
  }
  const Comparison comparison = compareRuns(read[0].run, read[1].run);
  const std::string json = comparisonJson(comparison);
  const std::string html = pageText("B against A: " + read[1].run.base + " against " + read[0].run.base, "compare",
                                    comparisonPageData(comparison, json));
  for (const auto& file : {std::make_pair(jsonPath, &json), std::make_pair(page, &html)}) {
    const std::string failed = writeAside(file.first, *file.second);
    if (!failed.empty()) {
      line(err, "trelvane-report compare: " + failed + removeEarlier({jsonPath, page}));
      return kBadInput;
    }
  }
  line(out, "Comparison written to: " + shownPath(jsonPath));
  line(out, "Comparison page written to: " + shownPath(page));
  for (std::size_t side = 0; side < kSides; ++side) {
    for (const FigureComparison& figure : comparison.sides[side].figures) {
      if (figure.verdict != Verdict::Worse) continue;
      line(out, std::string("Worse beyond the noise: ") + kSideNames[side] + " " + figure.name + " " +
                    numberText(figure.a.value) + " ms in A, " + numberText(figure.b.value) + " ms in B");
    }
  }
  line(out, comparison.worse ? "B is worse than A beyond the noise."
                             : "No percentile of B is worse than A's beyond the noise.");
  return comparison.worse ? kWorse : kNoWorse;
}

}  // namespace

int runReportProgram(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "-h") {
    std::fputs(kUsage, arguments.empty() ? err : out);
    return arguments.empty() ? kBadInput : kNoWorse;
  }
  if (arguments[0] == "compare") return runCompare(arguments, out, err);
  if (arguments[0] == "lab") return runLab(arguments, out, err);
  line(err, "trelvane-report: unknown command " + shownText(arguments[0]) + " (compare or lab)\n" + kUsage);
  return kBadInput;
}

}  // namespace trelvane_report
