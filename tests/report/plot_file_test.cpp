// The plot command file as text, byte for byte, in both styles; and where it goes.
#include "report/plot_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "report/plot_fixtures.h"
#include "report/sampling_division.h"
#include "support/scoped_env.h"

namespace {

using histogram::PlatformStyle;

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(PlotFileText, EachCaseInThePosixStyle) {
  for (const plot_fixtures::Case& c : plot_fixtures::cases()) {
    SCOPED_TRACE(c.name);
    const plot_fixtures::Record record(c);
    const histogram::HistogramView view(record.drive);
    EXPECT_EQ(histogram::plotFileText(record.config, view, histogram::reportStats(view),
                                      histogram::groupSize(view, record.config.maxNumPoints), "/data/run1.dat",
                                      PlatformStyle::Posix),
              std::string(plot_fixtures::kPosixHeader) + c.body);
  }
}

// The Windows style adds its terminal to the header; the body is the same, with the data path
// standing inside gnuplot's single quotes, where a quote is doubled and a backslash is plain.
TEST(PlotFileText, EachCaseInTheWindowsStyleWithAQuoteInThePath) {
  const std::string windowsHeader =
      "reset\n"
      "set terminal windows\n"
      "set title \"Drive Command Time Completion Histogram\"\n"
      "set xlabel \"Completion Time (ms)\"\n"
      "set ylabel \"Command Count\"\n"
      "set grid\n"
      "set style line 1 lt 1 lw 1\n"
      "set style line 2 lt 2 lw 1\n"
      "set style line 3 lt 3 lw 3\n"
      "set style line 4 lt 4 lw 3\n";
  for (const plot_fixtures::Case& c : plot_fixtures::cases()) {
    SCOPED_TRACE(c.name);
    const plot_fixtures::Record record(c);
    const histogram::HistogramView view(record.drive);
    EXPECT_EQ(histogram::plotFileText(record.config, view, histogram::reportStats(view),
                                      histogram::groupSize(view, record.config.maxNumPoints),
                                      "C:\\Users\\O'Neil\\run 1.dat", PlatformStyle::Windows),
              windowsHeader + replaceAll(c.body, "'/data/run1.dat'", "'C:\\Users\\O''Neil\\run 1.dat'"));
  }
}

}  // namespace
