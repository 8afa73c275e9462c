/*
 * Puts one finished test's report on disk and logs where each file went. The tail's texts are
 * rendered first, by tailTexts(), into a TailTexts that the QoS, exceedance and timeline writers
 * then take, so that call has to come before theirs. The data file, the histogram log and the page
 * are instead produced while their file is open, through a callback. The data file and page
 * writers return whether they succeeded, because the caller acts on it; the others return nothing,
 * and a failure there does not stop the files that follow.
 */
#include "report_writes.h"

#include <cstdio>

#include "report/files/data_file.h"
#include "report/files/exceedance_files.h"
#include "report/files/gnuplot_text.h"
#include "report/files/histogram_log_file.h"
#include "report/files/plot_file.h"
#include "report/files/qos_files.h"
#include "report/files/timeline_files.h"
#include "report/message_text.h"
#include "report/plotter.h"
#include "report/text_file.h"

namespace histogram {

namespace {

// Both messages are the same on purpose of use: the log reads alike whichever of the two failures
// is reported.
const FileWarnings kTailFileWarnings = {"Could not write tail latency file: %s",
                                        "Could not write tail latency file: %s"};

}  // namespace

// The figures go to the event log before either file is tried, so they are on record even when
// both writes fail.
void writeQosFiles(trelvane::DriveContext* context, const ReportModel& model, const TailTexts& files) {
  const std::string& jsonPath = model.names.qosJson;
  const std::string& tablePath = model.names.qosText;
  for (const std::string& line : files.logLines) context->eventLog->logf(trelvane::LOG_INFO, "%s", line.c_str());
  // Two separate results, not one && of the calls: a failed JSON file must not keep the table from
  // being tried.
  const bool jsonWritten = writeTextFile(context, jsonPath, files.qosJson, kTailFileWarnings);
  const bool tableWritten = writeTextFile(context, tablePath, files.qosTable, kTailFileWarnings);
  // The message names both paths, so it needs both files; when one fails, the other gets no line
  // of its own.
  if (jsonWritten && tableWritten) {
    context->eventLog->logf(trelvane::LOG_INFO, "QoS summary written to: %s and %s",
                            withControlsShown(jsonPath).c_str(), withControlsShown(tablePath).c_str());
  }
}

// On false, writeDriveFiles() skips the plot, QoS, exceedance, timeline and page files and keeps
// the latest report without tail figures.
bool writeDataFile(trelvane::DriveContext* context, const ReportModel& model) {
  const std::string& path = model.names.data;
  const bool written = writeFileInPlace(
      context, path,
      {"Could not open histogram data file to create output data: %s", "Could not write histogram data file: %s"},
      [&](std::FILE* file) {
        // Goes to standard output, not into the data file, and from inside the callback, so it
        // appears only if the callback is run.
        std::printf("Sampling Division = %u\n", model.groupSize);
        renderDataFile(model, file);
      });
  if (!written) return false;
  context->eventLog->logf(trelvane::LOG_INFO, "Histogram Output Logged To: %s", withControlsShown(path).c_str());
  return true;
}

void writePlotFile(trelvane::DriveContext* context, const ReportModel& model) {
  const std::string& dataPath = model.names.data;
  // A line break would end the quoted name in the plot file, and the rest of it would run as
  // gnuplot's commands: no plot file at all for such a name.
  if (!gnuplotCanQuote(dataPath)) {
    context->eventLog->logf(trelvane::LOG_WARNING,
                            "No GNUPlot output file for %s: gnuplot cannot read a file name that holds a control "
                            "character (shown here as \\xNN); set \"Datafile Path\" to a name without one",
                            withControlsShown(dataPath).c_str());
    return;
  }
  const std::string& plotPath = model.names.plot;
  // The whole text first: running out of memory then leaves no half-written file behind.
  const std::string text = renderPlotFile(model);

  // A short file (a full disk) is no plot to start gnuplot on.
  if (!writeTextFileInPlace(
          context, plotPath, text,
          {"Could not open GNUPlot output file for writing: %s", "Could not write GNUPlot output file: %s"})) {
    return;
  }
  context->eventLog->logf(trelvane::LOG_INFO, "GNUPlot control file written to: %s",
                          withControlsShown(plotPath).c_str());
  // Last, because the plotter is handed the path and not the text: the control file must be
  // complete by then. Each early return above leaves the plotter unstarted.
  launchPlotter(context, plotPath);
}

// Renders without touching a file, and settles in the flags which files are wanted. With "Create
// GNUPlot" on and a line break in the exceedance data's name, writeExceedanceData is true and
// writeExceedancePlot false: the data file is written, and any earlier script is removed.
TailTexts tailTexts(const ReportModel& model) {
  TailTexts texts;
  texts.logLines = renderTailLogLines(model);
  texts.qosJson = renderQosJson(model);
  texts.qosTable = renderQosTable(model);
  texts.writeExceedanceData = model.config.createGnuplot;
  // A control character would end the quoted name in the script: no script for such a name.
  texts.writeExceedancePlot = texts.writeExceedanceData && gnuplotCanQuote(model.names.exceedanceData);
  if (texts.writeExceedanceData) texts.exceedanceData = renderExceedanceData(model);
  if (texts.writeExceedancePlot) texts.exceedancePlot = renderExceedancePlot(model);
  // Rendered whatever createGnuplot says; that setting decides the timeline's script alone.
  texts.timelineData = renderTimelineData(model);
  texts.writeTimelinePlot = model.config.createGnuplot && gnuplotCanQuote(model.names.timelineData);
  if (texts.writeTimelinePlot) texts.timelinePlot = renderTimelinePlot(model);
  return texts;
}

void writeExceedanceFiles(trelvane::DriveContext* context, const ReportModel& model, const TailTexts& files) {
  const std::string& dataPath = model.names.exceedanceData;
  const std::string& plotPath = model.names.exceedancePlot;
  const FileWarnings warnings = {"Could not write tail latency file: %s", "Could not write tail latency file: %s"};
  // False both when the file was not wanted and when its write failed; the removal below therefore
  // tests the flag, not this result.
  const bool dataWritten =
      files.writeExceedanceData && writeTextFile(context, dataPath, files.exceedanceData, warnings);
  if (dataWritten && files.writeExceedancePlot && writeTextFile(context, plotPath, files.exceedancePlot, warnings)) {
    context->eventLog->logf(trelvane::LOG_INFO, "Exceedance GNUPlot control file written to: %s",
                            withControlsShown(plotPath).c_str());
    return;
  }
  // Whatever this report did not write of the pair, an earlier one's must not stand in for: a
  // script would draw this report's short data file, a data file would stand for this report's.
  if (!files.writeExceedanceData && removeEarlierReportFile(dataPath)) {
    context->eventLog->logf(trelvane::LOG_INFO, "Removed the exceedance file of an earlier report: %s",
                            withControlsShown(dataPath).c_str());
  }
  // Reached when the data was not wanted, when either write failed, or when the name cannot be
  // quoted; an old script is out of place in each case.
  if (removeEarlierReportFile(plotPath)) {
    context->eventLog->logf(trelvane::LOG_INFO, "Removed the exceedance file of an earlier report: %s",
                            withControlsShown(plotPath).c_str());
  }
}

void writeTimelineFiles(trelvane::DriveContext* context, const ReportModel& model, const TailTexts& files) {
  const std::string& dataPath = model.names.timelineData;
  const std::string& plotPath = model.names.timelinePlot;
  const std::string& logPath = model.names.histogramLog;
  const FileWarnings warnings = {"Could not write timeline file: %s", "Could not write timeline file: %s"};
  const TimelineFigures& t = model.timeline;
  // A warning, not a way out: the files below are still written, with the timeline as far as it
  // got. The window number is printed as seconds unconverted, which holds while a window lasts one
  // second.
  if (t.end == TimelineEnd::OutOfMemory) {
    context->eventLog->logf(trelvane::LOG_WARNING,
                            "The timeline ran out of memory at %llu s of the test and ends there; the histogram and "
                            "the QoS files have the whole test",
                            static_cast<unsigned long long>(t.endWindow));
  }
  const bool dataWritten = writeTextFile(context, dataPath, files.timelineData, warnings);
  if (dataWritten)
    context->eventLog->logf(trelvane::LOG_INFO, "Timeline written to: %s", withControlsShown(dataPath).c_str());
  // The script is tried only once its data is in place; the else branch thus covers failed data,
  // an unwanted script and a failed script alike.
  if (dataWritten && files.writeTimelinePlot && writeTextFile(context, plotPath, files.timelinePlot, warnings)) {
    context->eventLog->logf(trelvane::LOG_INFO, "Timeline GNUPlot control file written to: %s",
                            withControlsShown(plotPath).c_str());
  } else if (removeEarlierReportFile(plotPath)) {
    // A script of an earlier report would draw this report's data as if it were its own.
    context->eventLog->logf(trelvane::LOG_INFO, "Removed the timeline file of an earlier report: %s",
                            withControlsShown(plotPath).c_str());
  }
  // Stands apart from the two files above: the log is rendered from the model, so it is tried even
  // when the timeline's data could not be written.
  if (writeFile(context, logPath, warnings, [&](std::FILE* file) { renderHistogramLog(model, file); })) {
    context->eventLog->logf(trelvane::LOG_INFO, "Histogram log (fio's format) written to: %s",
                            withControlsShown(logPath).c_str());
  }
}

// The page arrives in pieces, each passed on to the open file, so its whole text is never gathered
// here. An exception from `page` is not caught here; writeDriveFiles() handles std::bad_alloc. On
// false it clears the page's link, so that the drives page does not point to a page that was not
// written.
bool writeReportPage(trelvane::DriveContext* context, const std::string& path, const PageSource& page,
                     const char* what) {
  const bool written = writeFile(
      context, path, {"Could not write the report page: %s", "Could not write the report page: %s"},
      [&](std::FILE* file) { page([&](const char* bytes, std::size_t size) { std::fwrite(bytes, 1, size, file); }); });
  if (written) {
    context->eventLog->logf(trelvane::LOG_INFO, "%s written to: %s", what, withControlsShown(path).c_str());
  }
  return written;
}

}  // namespace histogram
