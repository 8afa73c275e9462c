// What every report page is around its figures: one self-contained HTML file with the chart
// library, the page's style and script inline, and the figures as JSON in a data element.
#pragma once

#include <string>

namespace histogram {

// The page of `title` (outside text, escaped here) around `dataJson` (JSON already safe inside a
// script element), whose "kind" names the script's drawing ("drive" or "drives"). Its one script is
// allowed by its SHA-256 hash, no other inline script. `withoutScript` (HTML, its outside text
// escaped) is what the page shows where its script does not run; the script removes it.
std::string pageText(const std::string& title, const std::string& dataJson, const std::string& withoutScript);

// The last name of a path, as a page beside it links to it.
std::string fileNameOf(const std::string& path);

}  // namespace histogram
