// What every report page carries inline, embedded into the module when it is built
// (cmake/embed_page_assets.cmake): the chart library uPlot (pinned in package-lock.json), its style
// and its license text, and the page's own script and style (report/page/).
#pragma once

#include <cstddef>

namespace histogram {

struct PageAsset {
  const char* bytes;
  std::size_t size;
};

extern const PageAsset kChartLibraryStyle;
// The text of the page's one script element: the chart library's license in a comment, the chart
// library, and the page's own script without its comment lines and indentation.
extern const PageAsset kPageScriptElement;
// Its SHA-256 as the page's Content Security Policy names it: 'sha256-' and the digest in base64.
extern const char* const kPageScriptHash;
extern const PageAsset kPageStyle;

}  // namespace histogram
