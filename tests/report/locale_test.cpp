// The report's files and messages when the host runs in a locale with a comma as its decimal sign:
// every number in the C locale's form, byte for byte what the C locale gives.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "agent/callbacks.h"
#include "report/report_sequence.h"
#include "report/model/text_format.h"
#include "support/test_counter.h"
#include "support/agent_host.h"
#include "support/scoped_env.h"
#include "support/scoped_locale.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using standin::LogMessage;

// The first line in which two texts differ, both ways, for a failure that a long file would bury.
std::string firstDifference(const std::string& actual, const std::string& expected) {
  std::istringstream a(actual);
  std::istringstream e(expected);
  std::string lineA;
  std::string lineE;
  for (int line = 1;; ++line) {
    const bool moreA = static_cast<bool>(std::getline(a, lineA));
    const bool moreE = static_cast<bool>(std::getline(e, lineE));
    if (!moreA && !moreE) return "no line differs";
    if (moreA != moreE || lineA != lineE) {
      return "line " + std::to_string(line) + ": \"" + (moreA ? lineA : "(none)") + "\", in the C locale \"" +
             (moreE ? lineE : "(none)") + "\"";
    }
  }
}

TEST(FormattedText, NumbersKeepTheirPointInACommaDecimalLocale) {
  using histogram::appendText;
  using histogram::Fixed;
  using histogram::General;
  using histogram::Hex;
  using histogram::Padded;
  struct Case {
    const char* expected;
    std::function<void(std::string&)> append;
  };
  const Case cases[] = {
      {"               0.003  1",
       [](std::string& t) {
         appendText(t, Fixed{0.003, 3, 20}, "  ", 1ull);
       }},
      {"0.28381000000000001",
       [](std::string& t) {
         appendText(t, General{0.28381, 17});
       }},
      {"1e-05 0.5 -1.25",
       [](std::string& t) {
         appendText(t, General{0.00001}, ' ', General{0.5}, ' ', General{-1.25, 3});
       }},
      // A comma of the text itself stays.
      {"set arrow from 0.284,-1.0 to 1.500,1.0 linestyle 3",
       [](std::string& t) {
         appendText(t, "set arrow from ", Fixed{0.2838, 3}, ',', "-1.0", " to ", Fixed{1.5, 3}, ',', "1.0",
                    " linestyle ", 3);
       }},
      {"mean=0.28 100% 7 -3 ff 000012",
       [](std::string& t) {
         appendText(t, "mean=", Fixed{0.2838, 2}, " 100% ", 7u, ' ', -3, ' ', Hex{255, 2}, ' ', Padded{12, 6, '0'});
       }},
      {"[   -1.50] [     inf] [       9]",
       [](std::string& t) {
         appendText(t, '[', Fixed{-1.5, 2, 8}, "] [", Fixed{HUGE_VAL, 1, 8}, "] [", Padded{9, 8}, ']');
       }},
      {"after the text: 2.000",
       [](std::string& t) {
         t = "after the text:";
         appendText(t, ' ', Fixed{2.0, 3});
       }},
  };
  for (const bool comma : {false, true}) {
    SCOPED_TRACE(comma ? "comma-decimal locale" : "C locale");
    std::optional<ScopedCommaLocale> locale;
    if (comma) {
      ASSERT_EQ(locale.emplace().problem(), "");
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(c.expected);
      std::string text;
      c.append(text);
      EXPECT_EQ(text, c.expected);
    }
  }
  // A text longer than any number, as a path is; a "%" in it stays as it stands.
  const std::string path(300, 'p');
  std::string text;
  appendText(text, path, "%s: ", Fixed{0.5, 1});
  EXPECT_EQ(text, path + "%s: 0.5");
}

// A whole report of the agent's linked code: a test start, commands, a test end with every file.
class ReportInACommaLocale : public ::testing::Test, public InProcessHost {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(registerAll());
    set("Datafile Path", (dir / "run.dat").string());
    set("Sampling Resolution", "3");
    set("Logscale X", "true");
    set("Create GNUPlot", "true");
  }
  void TearDown() override { fs::remove_all(dir); }

  struct Report {
    std::vector<std::string> files;     // in the order of kFiles
    std::vector<std::string> messages;  // severity, then the text
  };

  // Commands of 4 us, the rest spread from 0 up to 112 ms, and a long time: means, deviations, edges and fractions with digits after the point, and more
  // than 100 reads, for the exceedance plot's 99 % mark.
  Report report() {
    Report made;
    counter.set(0);
    EXPECT_EQ(histogram::onTestStart(&context, config, drive), 0);
    // A clock that moves 3 ms at each command: the same timeline in both locales.
    counter.attach(*drive);
    const std::uint64_t step = drive->counterFrequency * 3 / 1000;
    const unsigned long long ticksPerUs = drive->counterFrequency / 1000000;
    const std::size_t first = eventLog.messages().size();
    testing::internal::CaptureStdout();
    unsigned long long op = 100;
    const auto completeNext = [&](unsigned long long ticks, bool read) {
      counter.set((op - 100) * step);
      return complete(++op, ticks, read);
    };
    for (unsigned long long i = 0; i < 600; ++i) EXPECT_EQ(completeNext(4 * ticksPerUs, i % 3 != 0), 0);
    for (unsigned long long i = 1; i <= 400; ++i) EXPECT_EQ(completeNext(7 * i * i / 10 * ticksPerUs, i % 2 == 0), 0);
    EXPECT_EQ(completeNext(2500123 * ticksPerUs, true), 0);
    counter.set((op - 100) * step);
    context.opCount = op;
    histogram::onTestEnd(&context, config, drive, 0);
    testing::internal::GetCapturedStdout();
    for (const LogMessage& message : messagesFrom(first)) {
      made.messages.push_back(std::to_string(message.severity) + " " + message.text);
    }
    for (const char* name : kFiles) {
      std::ifstream file(dir / name, std::ios::binary);
      EXPECT_TRUE(file.is_open()) << name;
      std::ostringstream text;
      text << file.rdbuf();
      made.files.push_back(text.str());
    }
    return made;
  }

  static constexpr const char* kFiles[] = {"run.dat",
                                           "run.plt",
                                           "run.qos.json",
                                           "run.qos.txt",
                                           "run.exceedance.dat",
                                           "run.exceedance.plt",
                                           "run.timeline.dat",
                                           "run.timeline.plt",
                                           "run.clat_hist.log"};
  TestCounter counter;
  const fs::path dir = makeScratchDir("report_locale");
  // No plotter there: its start fails at once, and the report goes on.
  ScopedEnv qaxPath{"QAX_PATH", (dir / "no plotter").string()};
};

TEST_F(ReportInACommaLocale, WritesTheFilesAndMessagesOfTheCLocale) {
  const Report inC = report();
  Report inComma;
  {
    const ScopedCommaLocale comma;
    ASSERT_EQ(comma.problem(), "");
    inComma = report();
  }
  for (std::size_t i = 0; i < inC.files.size(); ++i) {
    SCOPED_TRACE(kFiles[i]);
    EXPECT_TRUE(inComma.files[i] == inC.files[i]) << firstDifference(inComma.files[i], inC.files[i]);
  }
  EXPECT_EQ(inComma.messages, inC.messages);

  // And that form is the C locale's: a few numbers of each file as the text holds them.
  const struct {
    std::size_t file;
    const char* text;
  } numbers[] = {
      {0, "               0.000        420        220"},
      {0, "               1.122          8          8"},
      {0, "            2500.123          1          ."},
      {1, "set arrow from 16.678,0.85 to 16.678,1.0 linestyle 3"},
      {1, "plot [0.0027:] [0.9:]  '"},
      {1, "using ($1 > 0 ? $1 : 0.003):2 with impulses"},
      {1, "title 'Read Times: mean=16.68 std=104.81'"},
      {2, "\"mean_ms\": 16.678389351081528, \"stddev_ms\": 104.81301231473196"},
      {3, "Read     601      16.680    104.813  0.000  0.006  55.668  106.473"},
      {6, "\n1 1 211 0.004032 2.719744 - 3.049000 122 0.004032 2.981888 - 3.142000"},
      {4, "0.006 0.33277870216306155 200"},
      {5, "set yrange [0.00083194675540765393:1.5]"},
      {5, "first 0.01 to graph 1, first 0.01 nohead"},
  };
  for (const auto& number : numbers) {
    SCOPED_TRACE(number.text);
    EXPECT_NE(inC.files[number.file].find(number.text), std::string::npos) << kFiles[number.file];
  }
}

}  // namespace
