// The plot command file as text, byte for byte, in both styles; and where it goes.
#include "report/files/plot_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "report/files/gnuplot_text.h"
#include "report/plot_fixtures.h"
#include "report/model/sampling_division.h"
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
    histogram::ReportModel model = histogram::buildReportModel(record.drive, record.config);
    model.names.data = "/data/run1.dat";
    EXPECT_EQ(histogram::renderPlotFile(model, PlatformStyle::Posix), std::string(kPosixPlotHeader) + c.body);
  }
}

// The Windows style adds its terminal to the header; the body is the same, with the data path
// standing inside gnuplot's single quotes, where a quote is doubled and a backslash is plain.
TEST(PlotFileText, EachCaseInTheWindowsStyleWithAQuoteInThePath) {
  const std::string windowsHeader = windowsPlotHeader();
  for (const plot_fixtures::Case& c : plot_fixtures::cases()) {
    SCOPED_TRACE(c.name);
    const plot_fixtures::Record record(c);
    histogram::ReportModel model = histogram::buildReportModel(record.drive, record.config);
    model.names.data = "C:\\Users\\O'Neil\\run 1.dat";
    EXPECT_EQ(histogram::renderPlotFile(model, PlatformStyle::Windows),
              windowsHeader + replaceAll(c.body, "'/data/run1.dat'", "'C:\\Users\\O''Neil\\run 1.dat'"));
  }
}

}  // namespace

namespace {

// The names gnuplot reads otherwise than as a file are given as the file in the current folder;
// every other name as it stands, quoted.
TEST(GnuplotFileName, NamesGnuplotReadsOtherwiseAreTakenFromTheCurrentFolder) {
  struct Case {
    const char* path;
    const char* posix;
    const char* windows;
  };
  const Case cases[] = {
      {"-", "'./-'", "'.\\-'"},
      {"+", "'./+'", "'.\\+'"},
      {"++", "'./++'", "'.\\++'"},
      {"<cat x", "'./<cat x'", "'.\\<cat x'"},
      {"-.exceedance.dat", "'-.exceedance.dat'", "'-.exceedance.dat'"},
      {"+++", "'+++'", "'+++'"},
      {"--", "'--'", "'--'"},
      {"a<b", "'a<b'", "'a<b'"},
      {"it's", "'it''s'", "'it''s'"},
      {"/tmp/-", "'/tmp/-'", "'/tmp/-'"},
      {"", "''", "''"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(histogram::gnuplotQuotedFileName(c.path, PlatformStyle::Posix), c.posix);
    EXPECT_EQ(histogram::gnuplotQuotedFileName(c.path, PlatformStyle::Windows), c.windows);
  }
}

}  // namespace
