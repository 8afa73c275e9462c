// The QoS files beside the data file: the tail of each direction as JSON (B.qos.json) and as a table
// (B.qos.txt), from the bins and beside them from the timeline's buckets at any resolution, with
// the timeline's worst windows in the JSON; and one event-log line per direction drawn.
#pragma once

#include <string>
#include <vector>

#include "report/model/report_model.h"

namespace histogram {

std::string renderQosJson(const ReportModel& model);
std::string renderQosTable(const ReportModel& model);
// The event log's line for one direction, e.g. "Read: 10 commands, p50 0.300 ms, ..., max 1.000 ms".
std::string tailLogLine(const char* direction, const TailFigures& figures);
// One line for each direction drawn with a command.
std::vector<std::string> renderTailLogLines(const ReportModel& model);

}  // namespace histogram
