// Each step of the report that writes files: the rendered texts (report/files/, report/page/) put
// on disk, and what the event log says of each. The caller holds the report files' lock.
#pragma once

#include <string>
#include <vector>

#include "host/trelvane.h"
#include "report/model/report_model.h"
#include "report/page/page_frame.h"

namespace histogram {

// Writes the data file, printing "Sampling Division = D" to standard output as it starts, and logs
// where it is; false, with a warning, when not all of it reached the file.
bool writeDataFile(trelvane::DriveContext* context, const ReportModel& model);

// Writes the plot file next to the drive's data file, logs the outcome, and starts the plotter on it.
void writePlotFile(trelvane::DriveContext* context, const ReportModel& model);

// The tail's texts, each built whole before any of their files is written: running out of memory
// then leaves no half-written file behind. The exceedance pair with "Create GNUPlot" (the data
// alone for a name that gnuplot cannot quote), the timeline's script likewise.
struct TailTexts {
  std::vector<std::string> logLines;
  std::string qosJson;
  std::string qosTable;
  bool writeExceedanceData = false;
  bool writeExceedancePlot = false;
  std::string exceedanceData;
  std::string exceedancePlot;
  std::string timelineData;
  bool writeTimelinePlot = false;
  std::string timelinePlot;
};
TailTexts tailTexts(const ReportModel& model);

// Logs the lines and writes both QoS files; a file that cannot be written is named in one warning.
void writeQosFiles(trelvane::DriveContext* context, const ReportModel& model, const TailTexts& texts);

// Writes the exceedance pair and logs where the script is; a file that cannot be written is named
// in one warning. A file of the pair that this report does not write is removed if an earlier
// report left one there, so that none stands beside this report's files as if it were this
// report's.
void writeExceedanceFiles(trelvane::DriveContext* context, const ReportModel& model, const TailTexts& texts);

// Writes the timeline's files and the histogram log, logs where each is, and warns when the
// timeline ended early (memory ran out). A plot file that this report does not write is removed
// if an earlier report left one there.
void writeTimelineFiles(trelvane::DriveContext* context, const ReportModel& model, const TailTexts& texts);

// Writes a page (aside, then renamed into place) and logs where it is; one warning when it cannot.
bool writeReportPage(trelvane::DriveContext* context, const std::string& path, const PageSource& page,
                     const char* what);

}  // namespace histogram
