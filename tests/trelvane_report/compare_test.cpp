// trelvane-report compare on reports of known difference, on its JSON's literal text, and on
// inputs it must refuse.
#include <gtest/gtest.h>

#include "report_program_fixture.h"

namespace {

TEST_F(ReportProgram, TheSameTraceTwiceIsNoWorseAndATailLonger20PercentIsWorseAtP999) {
  struct Case {
    const char* name;
    double tailOfB;
    bool paced;  // windows of their own, whose batches measure the noise
    int exitCode;
    std::vector<std::string> worse;
  };
  const Case cases[] = {
      {"SameTrace", 1.0, false, 0, {}},
      {"TailLonger",
       1.2,
       false,
       1,
       {"read p99.9", "read p99.99", "write p99.9", "write p99.99", "all p99.9", "all p99.99"}},
      {"SameTracePaced", 1.0, true, 0, {}},
      {"TailLongerPaced", 1.2, true, 1, {"read p99.9", "read p99.99", "write p99.9", "all p99.9", "all p99.99"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Paced: 11 s of the trace's time, windows enough for ten batches.
    const unsigned commands = c.paced ? 22000 : 60000;
    const std::string a = reportOf(std::string(c.name) + "-a", tailedTrace(commands, 1.0, c.paced), c.paced);
    const std::string b = reportOf(std::string(c.name) + "-b", tailedTrace(commands, c.tailOfB, c.paced), c.paced);
    const std::string page = path(std::string(c.name) + ".html");
    const Ran ran = report({"compare", a, b, "--out", page});
    EXPECT_EQ(ran.exitCode, c.exitCode) << ran.out << ran.err;
    EXPECT_EQ(ran.err, "");
    const std::string json = fileText(path(std::string(c.name) + ".json"));
    std::string worse;
    for (const std::string& figure : c.worse) worse += (worse.empty() ? "\"" : ", \"") + figure + "\"";
    EXPECT_TRUE(contains(json, std::string(" \"verdict\": \"") + (c.worse.empty() ? "no worse" : "worse") +
                                   "\", \"worse\": [" + worse + "]"))
        << json;
    // The body is the same trace's: no percentile below the tail moves.
    for (const char* figure : {"p50", "p90", "p99"}) {
      EXPECT_TRUE(contains(json, std::string("{\"figure\": \"") + figure + "\"")) << figure;
    }
    EXPECT_FALSE(contains(json, "\"verdict\": \"better\"")) << json;
    if (c.paced) {
      // Batches of its own windows measured the noise.
      EXPECT_TRUE(contains(json,
                           "{\"figure\": \"p50\", \"a\": 0.202752, \"b\": 0.202752, \"b_minus_a\": 0.000000, "
                           "\"b_over_a\": 1.000000, \"se_a_ms\": "))
          << json;
      EXPECT_TRUE(contains(json, "\"batches_a\": 10, \"batches_b\": 10")) << json;
    }
    EXPECT_TRUE(contains(ran.out, "Comparison page written to: " + page + "\n")) << ran.out;
    EXPECT_FALSE(fileText(page).empty());
  }
}

// The JSON of two small reports as the file holds it: reads alone, the tail of B half as long
// again. Of 2,000 reads 16 are the tail (2.3 to 4.7 ms): p99.9 is the third longest, 4.1 ms (the
// bucket's edge 4.128768) in A and 6.15 ms in B; p99 lies in the body, its rank's spread reaching
// into the tail.
TEST_F(ReportProgram, TheComparisonsJsonIsAsWritten) {
  const std::string a = reportOf("a", tailedTrace(2000, 1.0, false, true));
  const std::string b = reportOf("b", tailedTrace(2000, 1.5, false, true));
  const Ran ran = report({"compare", a, b, "--out", path("c.html")});
  EXPECT_EQ(ran.exitCode, 1) << ran.err;
  const std::string expected =
      R"({"a": {"base": "A", "resolution_us": 100, "combine_stats": false, "windows": 1, "window_s": 1},
 "b": {"base": "B", "resolution_us": 100, "combine_stats": false, "windows": 1, "window_s": 1},
 "noise": {"method": "batch means", "batches_at_most": 10, "standard_errors": 2, "bucket_step": "1/64"},
 "verdict": "worse", "worse": ["read p99.9", "all p99.9"],
 "read": [
  {"figure": "count", "a": 2000, "b": 2000, "b_minus_a": 0, "b_over_a": 1.000000},
  {"figure": "mean_exact", "a": 0.2243, "b": 0.23725, "b_minus_a": 0.012950, "b_over_a": 1.057735},
  {"figure": "std_exact", "a": 0.2850192414276482, "b": 0.4312322554367478, "b_minus_a": 0.146213, "b_over_a": 1.512993},
  {"figure": "min", "a": 0.100000, "b": 0.100000, "b_minus_a": 0.000000, "b_over_a": 1.000000},
  {"figure": "p50", "a": 0.202752, "b": 0.202752, "b_minus_a": 0.000000, "b_over_a": 1.000000, "se_a_ms": 0.003072, "se_b_ms": 0.003072, "batches_a": 0, "batches_b": 0, "threshold_ms": 0.008689, "verdict": "within noise"},
  {"figure": "p90", "a": 0.282624, "b": 0.282624, "b_minus_a": 0.000000, "b_over_a": 1.000000, "se_a_ms": 0.002048, "se_b_ms": 0.002048, "batches_a": 0, "batches_b": 0, "threshold_ms": 0.005793, "verdict": "within noise"},
  {"figure": "p99", "a": 0.303104, "b": 0.303104, "b_minus_a": 0.000000, "b_over_a": 1.000000, "se_a_ms": 0.858112, "se_b_ms": 1.357824, "batches_a": 0, "batches_b": 0, "threshold_ms": 3.212502, "verdict": "within noise"},
  {"figure": "p99.9", "a": 4.128768, "b": 6.160384, "b_minus_a": 2.031616, "b_over_a": 1.492063, "se_a_ms": 0.458752, "se_b_ms": 0.688128, "batches_a": 0, "batches_b": 0, "threshold_ms": 1.654054, "verdict": "worse"},
  {"figure": "p99.99", "a": null, "b": null, "b_minus_a": null, "b_over_a": null, "se_a_ms": null, "se_b_ms": null, "batches_a": null, "batches_b": null, "threshold_ms": null, "verdict": "not compared"},
  {"figure": "p99.999", "a": null, "b": null, "b_minus_a": null, "b_over_a": null, "se_a_ms": null, "se_b_ms": null, "batches_a": null, "batches_b": null, "threshold_ms": null, "verdict": "not compared"},
  {"figure": "max_exact", "a": 4.700000, "b": 7.050000, "b_minus_a": 2.350000, "b_over_a": 1.500000}],
 "write": null,
 "all": [
  {"figure": "count", "a": 2000, "b": 2000, "b_minus_a": 0, "b_over_a": 1.000000},
  {"figure": "mean_exact", "a": 0.2243, "b": 0.23725, "b_minus_a": 0.012950, "b_over_a": 1.057735},
  {"figure": "std_exact", "a": 0.2850192414276482, "b": 0.4312322554367478, "b_minus_a": 0.146213, "b_over_a": 1.512993},
  {"figure": "min", "a": 0.100000, "b": 0.100000, "b_minus_a": 0.000000, "b_over_a": 1.000000},
  {"figure": "p50", "a": 0.202752, "b": 0.202752, "b_minus_a": 0.000000, "b_over_a": 1.000000, "se_a_ms": 0.003072, "se_b_ms": 0.003072, "batches_a": 0, "batches_b": 0, "threshold_ms": 0.008689, "verdict": "within noise"},
  {"figure": "p90", "a": 0.282624, "b": 0.282624, "b_minus_a": 0.000000, "b_over_a": 1.000000, "se_a_ms": 0.002048, "se_b_ms": 0.002048, "batches_a": 0, "batches_b": 0, "threshold_ms": 0.005793, "verdict": "within noise"},
  {"figure": "p99", "a": 0.303104, "b": 0.303104, "b_minus_a": 0.000000, "b_over_a": 1.000000, "se_a_ms": 0.858112, "se_b_ms": 1.357824, "batches_a": 0, "batches_b": 0, "threshold_ms": 3.212502, "verdict": "within noise"},
  {"figure": "p99.9", "a": 4.128768, "b": 6.160384, "b_minus_a": 2.031616, "b_over_a": 1.492063, "se_a_ms": 0.458752, "se_b_ms": 0.688128, "batches_a": 0, "batches_b": 0, "threshold_ms": 1.654054, "verdict": "worse"},
  {"figure": "p99.99", "a": null, "b": null, "b_minus_a": null, "b_over_a": null, "se_a_ms": null, "se_b_ms": null, "batches_a": null, "batches_b": null, "threshold_ms": null, "verdict": "not compared"},
  {"figure": "p99.999", "a": null, "b": null, "b_minus_a": null, "b_over_a": null, "se_a_ms": null, "se_b_ms": null, "batches_a": null, "batches_b": null, "threshold_ms": null, "verdict": "not compared"},
  {"figure": "max_exact", "a": 4.700000, "b": 7.050000, "b_minus_a": 2.350000, "b_over_a": 1.500000}]}
)";
  EXPECT_EQ(replaced(replaced(fileText(path("c.json")), asJson(a), "A"), asJson(b), "B"), expected);
}

TEST_F(ReportProgram, BadInputIsRefusedNamingTheFileAndLeavesNoPage) {
  const std::string good = reportOf("good", tailedTrace(1000, 1.0));
  const std::string qos = fileText(good + ".qos.json");
  const std::string log = fileText(good + ".clat_hist.log");
  const std::string timeline = fileText(good + ".timeline.dat");
  struct Case {
    const char* name;
    const char* ending;  // the file that is spoilt ("": none, the report is named by `argument`)
    std::string text;
    std::string argument;  // "": the spoilt report's base
    std::string message;   // a part of the error, "BASE" for the spoilt report's base
  };
  const std::string noTail = replaced(qos, "\"percentiles_fine_ms\"", "\"percentiles_fine\"");
  const Case cases[] = {
      {"Missing", "", "", "nowhere/h", "nowhere/h: no such report: no file or folder of that name"},
      {"MissingLog", ".clat_hist.log", "", "", "BASE.clat_hist.log: cannot be read (missing, or no file)"},
      {"CutQos", ".qos.json", qos.substr(0, qos.size() / 2), "", "BASE.qos.json: cut short at line"},
      {"CutLog", ".clat_hist.log", log.substr(0, log.size() - 100), "", "BASE.clat_hist.log: cut short at line 2 "},
      {"CutTimeline", ".timeline.dat", timeline.substr(0, timeline.size() - 1), "",
       "BASE.timeline.dat: cut short at line 9 "},
      {"QosOfAnotherVersion", ".qos.json", noTail, "", "BASE.qos.json: \"read\" without the count"},
      {"LogOfAnotherVersion", ".clat_hist.log", log.substr(0, log.rfind(", ")) + "\n", "",
       "BASE.clat_hist.log: line 2 with 1855 bucket counts (this version's layout: 1856)"},
      {"TimelineOfAnotherVersion", ".timeline.dat", replaced(timeline, "Read p99.9 (ms), ", ""), "",
       "BASE.timeline.dat: line 8's columns"},
      {"NotJson", ".qos.json", "{\"resolution_us\": 100,\n x}\n", "", "BASE.qos.json: not JSON at line 2"},
      {"FolderOfNoReports", "", "", "empty", "empty: a folder that holds no report"},
  };
  fs::create_directories(dir / "empty");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = reportOf(std::string("spoilt-") + c.name, tailedTrace(1000, 1.0));
    if (std::string(c.ending) != "") {
      if (c.text.empty())
        fs::remove(base + c.ending);
      else
        write(fs::relative(base + c.ending, dir).string(), c.text);
    }
    const std::string argument = c.argument.empty() ? base : path(c.argument);
    const std::string page = path(std::string(c.name) + ".html");
    for (const auto& order : {std::vector<std::string>{good, argument}, std::vector<std::string>{argument, good}}) {
      // An earlier comparison's files at those names are no answer to this one.
      write(std::string(c.name) + ".html", "an earlier page\n");
      write(std::string(c.name) + ".json", "{}\n");
      const Ran ran = report({"compare", order[0], order[1], "--out", page});
      EXPECT_EQ(ran.exitCode, trelvane_report::kBadInput);
      EXPECT_TRUE(
          contains(ran.err, "; an earlier run's " + path(std::string(c.name) + ".json") + ", " + page + " removed\n"))
          << ran.err;
      EXPECT_TRUE(contains(ran.err, replaced(c.message, "BASE", base))) << ran.err;
      EXPECT_TRUE(contains(ran.err, order[0] == good ? "compare: B: " : "compare: A: ")) << ran.err;
      EXPECT_EQ(ran.out, "");
      EXPECT_FALSE(fs::exists(page));
      EXPECT_FALSE(fs::exists(path(std::string(c.name) + ".json")));
    }
  }
}

// A report is named by its base, any of its files, its data file, or a folder that holds it alone.
TEST_F(ReportProgram, EveryNameOfAReportFindsIt) {
  const std::string a = reportOf("a", tailedTrace(1000, 1.0));
  const std::string b = reportOf("b", tailedTrace(1000, 1.0));
  ASSERT_EQ(report({"compare", a, b, "--out", path("base.html")}).exitCode, 0);
  const std::string expected = fileText(path("base.json"));
  ASSERT_FALSE(expected.empty());
  const std::string names[] = {b + ".qos.json", b + ".clat_hist.log", b + ".timeline.dat", b + ".dat",
                               path("b"),       path("b") + "/"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const Ran ran = report({"compare", a, name, "--out", path("named.html")});
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_EQ(fileText(path("named.json")), expected);
  }
}

TEST_F(ReportProgram, ACommandLineWithoutTwoReportsIsRefused) {
  const std::string a = reportOf("a", tailedTrace(1000, 1.0));
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"compare", a}, "give two reports, A and B (1 given)"},
      {{"compare", a, a, a}, "give two reports, A and B (3 given)"},
      {{"compare", a, a, "--out"}, "--out needs the page's path"},
      {{"compare", a, a, "--colour"}, "unknown option --colour"},
      {{"merge", a}, "unknown command merge (compare or lab)"},
      {{}, "usage: trelvane-report compare A B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Ran ran = report(c.arguments);
    EXPECT_EQ(ran.exitCode, trelvane_report::kBadInput);
    EXPECT_TRUE(contains(ran.err, c.message)) << ran.err;
  }
}

}  // namespace
