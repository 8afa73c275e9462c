#include "outcome.h"

#include <cstdio>
#include <cstring>

#include "real_io.h"

namespace sim {

namespace {

// The text after `prefix` in the last message of the log that starts with it.
std::string loggedPath(const std::vector<standin::LogMessage>& log, const std::string& prefix) {
  std::string path;
  for (const standin::LogMessage& entry : log) {
    if (entry.text.rfind(prefix, 0) == 0) path = entry.text.substr(prefix.size());
  }
  return path;
}

// "FIRST and SECOND": the two names share the report's base, B + firstEnd and B + secondEnd,
// which tells where the one ends even when a folder's name holds " and ".
bool splitPathPair(const std::string& both, const std::string& firstEnd, const std::string& secondEnd,
                   std::string& first, std::string& second) {
  const std::string between = " and ";
  for (std::size_t at = both.find(firstEnd + between); at != std::string::npos;
       at = both.find(firstEnd + between, at + 1)) {
    const std::string base = both.substr(0, at);
    if (both.compare(at + firstEnd.size() + between.size(), std::string::npos, base + secondEnd) == 0) {
      first = base + firstEnd;
      second = base + secondEnd;
      return true;
    }
  }
  return false;
}

const char* const kTooFewOperations = "OpCount must be >= 100 to create the histogram.";

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The report's hint that most commands fell in its first bin: advice on the next run's setting,
// shown as the agent logged it, while the report itself is whole. A drive too fast for the
// resolution is no failed run.
bool isResolutionHint(const std::string& warning) {
  return contains(warning, "completed in under") && contains(warning, "so the histogram cannot tell their times apart");
}

// What to do about a warning of the agent's report.
const char* adviceFor(const std::string& warning) {
  if (contains(warning, "launch gnuplot")) return "install gnuplot, or leave out --plot-window";
  if (contains(warning, "memory")) return "free some memory and run again";
  return "check that the file's folder exists and is writable and its file system has space, "
         "or give another --set \"Datafile Path=...\"";
}

std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

struct Row {
  std::uint64_t issued = 0, warmUp = 0, counted = 0, errors = 0, bytes = 0;
  double seconds = 0;
};

Row rowOf(const DriveResult& drive, bool discarded) {
  Row row;
  row.issued = drive.issued;
  row.warmUp = drive.issued < kWarmUpOps ? drive.issued : kWarmUpOps;
  row.errors = drive.failed;
  row.counted = drive.issued - row.warmUp - (discarded ? drive.failedCounted : 0);
  row.bytes = drive.io.bytes;
  row.seconds = drive.seconds;
  return row;
}

Row totalOf(const SummaryInput& input) {
  Row total;
  for (const DriveResult& drive : input.run->drives) {
    const Row row = rowOf(drive, input.errorsDiscarded);
    total.issued += row.issued;
    total.warmUp += row.warmUp;
    total.counted += row.counted;
    total.errors += row.errors;
    total.bytes += row.bytes;
  }
  total.seconds = input.run->seconds;
  return total;
}

double perSecond(double amount, double seconds) { return seconds > 0 ? amount / seconds : 0.0; }

std::string reportState(const SummaryInput& input, std::size_t drive) {
  const DriveResult& result = input.run->drives[drive];
  if (!result.threadStarted) return "not started";
  if (input.run->stopLevel >= 2) return "aborted";
  const DriveOutcome& outcome = (*input.outcomes)[drive];
  if (outcome.reportWritten) return "written";
  if (!outcome.noReport.empty()) return "none";
  return "failed";
}

std::string textRow(const std::string& name, const Row& row, bool realIo, const std::string& report) {
  char line[256];
  std::snprintf(line, sizeof line, "  %6s %12llu %8llu %12llu %8llu %10.3f %12.0f", name.c_str(),
                static_cast<unsigned long long>(row.issued), static_cast<unsigned long long>(row.warmUp),
                static_cast<unsigned long long>(row.counted), static_cast<unsigned long long>(row.errors), row.seconds,
                perSecond(static_cast<double>(row.issued), row.seconds));
  std::string text = line;
  if (realIo) text += format(" %10.1f", perSecond(static_cast<double>(row.bytes) / 1e6, row.seconds));
  if (!report.empty()) text += "  " + report;
  return text + "\n";
}

std::string jsonRow(const Row& row, bool realIo) {
  std::string text = "\"issued\": " + std::to_string(row.issued) + ", \"warmUp\": " + std::to_string(row.warmUp) +
                     ", \"counted\": " + std::to_string(row.counted) + ", \"errors\": " + std::to_string(row.errors) +
                     ", \"seconds\": " + format("%.6f", row.seconds) +
                     ", \"commandsPerSecond\": " + format("%.1f", perSecond(static_cast<double>(row.issued), row.seconds));
  if (realIo) {
    text += ", \"bytes\": " + std::to_string(row.bytes) + ", \"megabytesPerSecond\": " +
            format("%.3f", perSecond(static_cast<double>(row.bytes) / 1e6, row.seconds));
  }
  return text;
}

}  // namespace

ReportFiles loggedReportFiles(const std::vector<standin::LogMessage>& log) {
  ReportFiles files;
  files.dataFile = loggedPath(log, "Histogram Output Logged To: ");
  files.plotFile = loggedPath(log, "GNUPlot control file written to: ");
  files.exceedanceScript = loggedPath(log, "Exceedance GNUPlot control file written to: ");
  const std::string qos = loggedPath(log, "QoS summary written to: ");
  if (!qos.empty()) splitPathPair(qos, ".qos.json", ".qos.txt", files.qosJson, files.qosTable);
  const std::string table = loggedPath(log, "Drives table written to: ");
  if (!table.empty()) splitPathPair(table, ".drives.txt", ".drives.json", files.drivesTable, files.drivesJson);
  return files;
}

DriveOutcome judgeDrive(unsigned index, const DriveResult& drive, const std::string& target) {
  DriveOutcome outcome;
  const std::string name = "drive " + std::to_string(index) + ": ";
  const standin::LogMessage* warning = nullptr;
  for (const standin::LogMessage& entry : drive.log) {
    if (isResolutionHint(entry.text)) continue;
    if (entry.severity == trelvane::LOG_WARNING || entry.severity == trelvane::LOG_ERROR) {
      warning = &entry;
      break;
    }
  }
  const ReportFiles files = loggedReportFiles(drive.log);
  if (files.dataFile.empty() && warning != nullptr && warning->text == kTooFewOperations) {
    outcome.noReport = "the agent logged \"" + warning->text + "\": the test had " + std::to_string(drive.issued) +
                       " operations; give at least 100 (--ops, or a longer trace)";
  } else if (files.dataFile.empty() && warning == nullptr && drive.failure.empty() && drive.testStatus != 0) {
    outcome.noReport = "the test ended with status " + std::to_string(drive.testStatus) +
                       " (--test-status), and the agent reports only a test that ends with 0";
  } else if (warning != nullptr) {
    outcome.problem = name + "the report failed: the agent logged \"" + warning->text + "\"; " + adviceFor(warning->text);
  } else if (files.dataFile.empty()) {
    outcome.problem = name + "no report: the agent logged no \"Histogram Output Logged To\" at the end of the test; "
                             "see its messages above";
  } else if (drive.io.failed > 0) {
    const std::string what = drive.io.firstShort ? std::string("a short transfer (did the target shrink?)")
                                                 : transferErrorText(static_cast<std::uint32_t>(drive.io.firstErrno));
    outcome.problem = name + std::to_string(drive.io.failed) + " of " + std::to_string(drive.issued) +
                      " commands failed on " + target + ", the first at operation " +
                      std::to_string(drive.io.firstFailedOp) + ": " + what +
                      "; check the target, and read the report knowing that \"Discard Errors\" decides whether they "
                      "are counted";
  }
  outcome.reportWritten = !files.dataFile.empty() && outcome.problem.empty();
  if (outcome.reportWritten) outcome.files = files;
  if (!drive.failure.empty()) outcome.problem = drive.failure, outcome.noReport.clear();
  return outcome;
}

std::string summaryText(const SummaryInput& input) {
  std::string text = std::string("summary (") + input.mode + "; errors " +
                     (input.errorsDiscarded ? "discarded, not counted" : "counted") + "):\n";
  text += std::string("   drive       issued  warm-up      counted   errors    seconds   commands/s") +
          (input.realIo ? "       MB/s" : "") + "  report\n";
  for (std::size_t i = 0; i < input.run->drives.size(); ++i) {
    text += textRow(std::to_string(i), rowOf(input.run->drives[i], input.errorsDiscarded), input.realIo,
                    reportState(input, i));
  }
  if (input.run->drives.size() > 1) text += textRow("total", totalOf(input), input.realIo, "");
  return text;
}

std::string summaryJson(const SummaryInput& input) {
  std::string text = "{\n  \"mode\": " + jsonString(input.mode) +
                     ",\n  \"exitStatus\": " + std::to_string(input.exitStatus) +
                     ",\n  \"errorsDiscarded\": " + (input.errorsDiscarded ? "true" : "false") +
                     ",\n  \"interrupted\": " + (input.run->stopLevel > 0 ? "true" : "false");
  if (!input.drivesTable.empty()) {
    text += ",\n  \"drivesTable\": " + jsonString(input.drivesTable) +
            ",\n  \"drivesTableJson\": " + jsonString(input.drivesTableJson);
  }
  text += ",\n  \"drives\": [";
  for (std::size_t i = 0; i < input.run->drives.size(); ++i) {
    const DriveOutcome& outcome = (*input.outcomes)[i];
    text += std::string(i == 0 ? "\n" : ",\n") + "    {\"drive\": " + std::to_string(i) + ", " +
            jsonRow(rowOf(input.run->drives[i], input.errorsDiscarded), input.realIo) +
            ", \"report\": " + jsonString(reportState(input, i));
    if (outcome.reportWritten) {
      text += ", \"dataFile\": " + jsonString(outcome.files.dataFile);
      if (!outcome.files.plotFile.empty()) text += ", \"plotFile\": " + jsonString(outcome.files.plotFile);
    }
    if (i < input.qos.size() && !input.qos[i].empty()) text += ", \"qos\": " + input.qos[i];
    if (!outcome.problem.empty()) text += ", \"problem\": " + jsonString(outcome.problem);
    text += "}";
  }
  text += "\n  ],\n  \"total\": {" + jsonRow(totalOf(input), input.realIo) + "}\n}\n";
  return text;
}

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace sim
