// What every report page is around its figures: one self-contained HTML file with the chart
// library, the page's style and script inline, and the figures as JSON in a data element.
#pragma once

#include <string>

namespace histogram {

// The page of `title` (outside text, escaped here) around `dataJson` (JSON already safe inside a
// script element), whose "kind" names the script's drawing ("drive" or "drives").
std::string pageText(const std::string& title, const std::string& dataJson);

// The last name of a path, as a page beside it links to it.
std::string fileNameOf(const std::string& path);

}  // namespace histogram
