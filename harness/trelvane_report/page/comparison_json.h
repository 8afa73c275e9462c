// The comparison as text: the JSON file beside the page (its figures, the noise and the verdict),
// and the page's own figures (that JSON, each run's curves and timeline).
#pragma once

#include <string>

#include "trelvane_report/merge/comparison.h"

namespace trelvane_report {

// What the page says of its noise measure, and why that one.
extern const char* const kNoiseMethodText;

std::string comparisonJson(const Comparison& comparison);
std::string comparisonPageData(const Comparison& comparison, const std::string& json);

}  // namespace trelvane_report
