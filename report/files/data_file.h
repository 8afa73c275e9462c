// The histogram data file: a binned section, one line per non-empty group of bins, then a
// long-time section, one line per distinct long completion time.
#pragma once

#include <cstdio>
#include <string>

#include "report/model/report_model.h"

namespace histogram {

// Writes both sections to `file`; write errors are left in the stream's error flag for the caller
// to check. Each line is made in one string whose room is made before the first: no line
// allocates, so that memory that runs out cannot cut the file short.
void renderDataFile(const ReportModel& model, std::FILE* file);

// The same as a text.
std::string renderDataFileText(const ReportModel& model);

}  // namespace histogram
