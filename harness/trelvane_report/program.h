// trelvane-report: many runs in one view, from the files the agent writes. Its stages: read and
// check the reports (inputs/), compare or merge them (merge/), render the JSON and the page
// (page/), write each whole (os/).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace trelvane_report {

// Exit statuses: compare's "no figure worse beyond the noise", "one is", and bad input for all.
constexpr int kNoWorse = 0;
constexpr int kWorse = 1;
constexpr int kBadInput = 2;

extern const char* const kUsage;

// One line of the program's to `to`.
void line(std::FILE* to, const std::string& text);
// PAGE's name with `ending` for its ".html" (or after it, where it has none): the files beside it.
std::string besidePage(const std::string& page, const std::string& ending);

// Runs the program on its arguments (without the program's name), its lines to `out` and `err`.
int runReportProgram(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace trelvane_report
