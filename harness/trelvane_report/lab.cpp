/*
 * Merges the report folders of several hosts into one table, one histogram log and one page. The
 * arguments become a list of hosts and a page path, buildLab reads the reports, and all three
 * texts are made in memory before the first file is written. A bad argument returns before
 * buildLab runs, while a failure to read or write also hands the three output paths to
 * removeEarlier.
 */
#include "trelvane_report/program.h"

#include <fstream>
#include <sstream>

#include "trelvane_report/inputs/shown_path.h"
#include "trelvane_report/merge/lab.h"
#include "trelvane_report/os/written_aside.h"
#include "trelvane_report/page/lab_json.h"
#include "trelvane_report/page/page_frame.h"

namespace trelvane_report {

int runLab(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  std::vector<LabHost> hosts;
  std::string page = "lab.html";
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--out") {
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        line(err, "trelvane-report lab: --out needs the page's path (--out lab.html)");
        return kBadInput;
      }
      // Stepping past the value keeps it from being taken for a host folder; of several --out
      // options the last wins.
      page = arguments[++i];
    } else if (arguments[i] == "--hosts") {
      // A list file: a host's folder (or NAME=DIR) a line; blank lines and # comments skipped.
      if (i + 1 >= arguments.size()) {
        line(err, "trelvane-report lab: --hosts needs a list file of host folders, one a line");
        return kBadInput;
      }
      const std::string list = arguments[++i];
      std::ifstream in(list, std::ios::binary);
      if (!in) {
        line(err,
             "trelvane-report lab: --hosts " + shownPath(list) + ": cannot be read; give a list file of host folders");
        return kBadInput;
      }
      for (std::string entry; std::getline(in, entry);) {
        // getline cuts at \n alone, so a list with Windows line ends would keep \r on each folder
        // name, and its blank lines would not look empty.
        if (!entry.empty() && entry.back() == '\r') entry.pop_back();
        if (entry.empty() || entry[0] == '#') continue;
        hosts.push_back(labHostOf(entry));
      }
    } else if (arguments[i].size() > 2 && arguments[i].compare(0, 2, "--") == 0) {
      line(err, "trelvane-report lab: unknown option " + shownText(arguments[i]) + "\n" + kUsage);
      return kBadInput;
    } else {
      hosts.push_back(labHostOf(arguments[i]));
    }
  }
  if (hosts.empty()) {
    line(err, std::string("trelvane-report lab: give the hosts' folders of reports (DIR or NAME=DIR)\n") + kUsage);
    return kBadInput;
  }
  // Named before buildLab runs, because its failure path needs them too.
  const std::string jsonPath = besidePage(page, ".json");
  const std::string logPath = besidePage(page, ".clat_hist.log");
  const LabRead read = buildLab(hosts);
  if (!read.error.empty()) {
    line(err, "trelvane-report lab: " + read.error + removeEarlier({jsonPath, logPath, page}));
    return kBadInput;
  }
  const std::string json = labJson(read.lab);
  const std::string log = mergedLogText(read.lab);
  const std::string html =
      pageText("The lab: " + std::to_string(read.lab.drives.size()) + " drives", "lab", labPageData(read.lab, logPath));
  // The page is written after the table and the log. The pairs hold pointers because an
  // initializer list would copy the texts.
  for (const auto& file :
       {std::make_pair(jsonPath, &json), std::make_pair(logPath, &log), std::make_pair(page, &html)}) {
    const std::string failed = writeAside(file.first, *file.second);
    if (!failed.empty()) {
      line(err, "trelvane-report lab: " + failed + removeEarlier({jsonPath, logPath, page}));
      return kBadInput;
    }
  }
  line(out, "Lab table written to: " + shownPath(jsonPath));
  line(out, "Merged histogram log (fio's format) written to: " + shownPath(logPath));
  line(out, "Lab page written to: " + shownPath(page));
  return kNoWorse;
}

}  // namespace trelvane_report
