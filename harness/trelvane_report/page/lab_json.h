// The lab as text: the JSON file beside the page (every drive's figures, slowest first, and the
// merged percentiles), the page's own figures, and the merged histogram log in fio's format.
#pragma once

#include <string>

#include "trelvane_report/merge/lab.h"

namespace trelvane_report {

std::string labJson(const Lab& lab);
std::string labPageData(const Lab& lab, const std::string& mergedLogPath);
// A line a slot and direction: ms at the slot's end, 0 reads or 1 writes, block size 0, the
// 1,856 counts, as fio's fio-histo-log-pctiles.py reads it.
std::string mergedLogText(const Lab& lab);

}  // namespace trelvane_report
