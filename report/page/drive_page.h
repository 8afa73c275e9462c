// The drive's report page beside its QoS files, B.report.html: one self-contained page of the
// drive's report (what the test was, the QoS table, the histogram, the exceedance curves, the
// timeline and a latency heatmap over time). It needs no network and no other file: the figures are
// embedded as JSON, the same numbers as the text files, from the same model; the chart library and
// the page's script inline. Every text from outside (a path, the time written) is escaped for where
// it stands.
#pragma once

#include <string>

#include "report/model/report_model.h"
#include "report/page/page_frame.h"

namespace histogram {

// What the page shows beside the model's figures.
struct DrivePageFacts {
  std::string writtenAt;    // the time the page is written, in UTC
  bool drivesPage = false;  // whether it links to the drives page (more than one drive)
  std::string qosJson;      // B.qos.json's text, which the page shows as the file has it
  std::string qosTable;     // B.qos.txt's text: the page's QoS table where its script does not run
};
std::string renderDrivePage(const ReportModel& model, const DrivePageFacts& facts);
// The same page handed to `write` piece by piece, each part of its figures made just before it is
// written: the report holds one part at a time, not the page.
void writeDrivePage(const ReportModel& model, const DrivePageFacts& facts, const PieceWriter& write);

}  // namespace histogram
