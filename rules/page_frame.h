// The frame of every page that the agent and trelvane-report write around their figures: one
// self-contained HTML file that a browser opens from the disk, its content security policy
// allowing nothing from outside (its scripts as the caller allows them, its styles inline), the
// figures as JSON in a data element that the page's script reads.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rules {

// Where a page's pieces go, in their order: a file being written, or a text being joined.
using PieceWriter = std::function<void(const char* bytes, std::size_t size)>;

struct PageParts {
  std::string_view scriptSource;    // the policy's script-src: a script's hash, or 'unsafe-inline'
  std::string_view title;           // outside text, escaped here
  std::string_view bodyAttributes;  // HTML after "<body", its outside text escaped ("" or ` data-kind="lab"`)
  std::string_view chartLibraryStyle;
  std::string_view pageStyle;
  std::string_view withoutScript;  // HTML that the page shows where its script does not run
  std::string_view dataJson;       // JSON already safe inside a script element (jsonForScript)
  // When given, hands the figures (as dataJson would be) piece by piece instead of dataJson.
  std::function<void(const PieceWriter&)> writeData;
  std::vector<std::string_view> scripts;  // the script elements after the data, as HTML, in pieces
};

// The page's opening up to the content of its style element: the document type, the content
// security policy (nothing from outside; scripts as `scriptSource` allows them, styles inline)
// and the title (outside text, escaped here).
std::string pageHead(std::string_view scriptSource, std::string_view title);

// Hands the page to `write` piece by piece, the parts straight from where they lie: a page
// written so is never copied whole into one buffer.
void writePage(const PageParts& parts, const PieceWriter& write);

// The page joined into one text.
std::string pageText(const PageParts& parts);

}  // namespace rules
