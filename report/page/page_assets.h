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

extern const PageAsset kChartLibraryScript;
extern const PageAsset kChartLibraryStyle;
extern const PageAsset kChartLibraryLicense;
extern const PageAsset kPageScript;
extern const PageAsset kPageStyle;

}  // namespace histogram
