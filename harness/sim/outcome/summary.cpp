#include "sim/outcome/summary.h"

#include <cstdio>

namespace sim {

namespace {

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
