// trelvane-report lab on hosts of drives whose every command is known: its merged percentiles
// against a plain sort of all of them, its JSON's literal text, fio's own tool on its merged log,
// and inputs it must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "report_program_fixture.h"

namespace {

// fio's histogram-log bucket of a time in ns, and its upper edge: 64 buckets to each doubling,
// the first 128 of 1 ns.
unsigned bucketOf(std::uint64_t ns) {
  if (ns >= (std::uint64_t{1} << 34)) return 1855;
  if (ns < 128) return static_cast<unsigned>(ns);
  unsigned bits = 0;
  for (std::uint64_t rest = ns; rest != 0; rest >>= 1) ++bits;
  const unsigned shift = bits - 7;
  return shift * 64 + static_cast<unsigned>(ns >> shift);
}
std::uint64_t upperEdgeNs(unsigned bucket) {
  const unsigned group = bucket / 64;
  return group < 2 ? bucket + 1u : (std::uint64_t{64} + 1 + bucket % 64) << (group - 1);
}

// A trace of reads and writes whose times spread over four doublings, seeded; the counted times
// (after the warm-up of 100) are added to `counted`.
std::string spreadTrace(unsigned commands, unsigned seed, std::vector<std::uint64_t>& counted) {
  std::string trace;
  std::uint64_t state = seed * 2654435761u + 1;
  for (unsigned i = 0; i < 100 + commands; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    std::uint64_t ns = 50000 + (state >> 33) % 750000;
    if ((state >> 20) % 500 == 0) ns *= 20;  // a tail
    if (i >= 100) counted.push_back(ns);
    trace += (i % 4 == 0 ? "w," : "r,") + std::to_string(ns) + "\n";
  }
  return trace;
}

std::string jsonFigure(const std::string& json, const std::string& key) {
  const std::size_t at = json.find(key);
  if (at == std::string::npos) return "";
  const std::size_t start = at + key.size();
  return json.substr(start, json.find_first_of(",}", start) - start);
}

std::string ms6(std::uint64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu.%06llu", static_cast<unsigned long long>(ns / 1000000),
                static_cast<unsigned long long>(ns % 1000000));
  return text;
}

class Lab : public ReportProgram {
 protected:
  // Host `host`'s folder with `drives` drives' reports of seeded traces.
  std::string hostOf(const std::string& host, unsigned drives, unsigned commands, std::vector<std::uint64_t>& counted) {
    for (unsigned drive = 1; drive <= drives; ++drive) {
      const std::string base =
          reportOf(host + "/d" + std::to_string(drive),
                   spreadTrace(commands, static_cast<unsigned>(host.size()) * 10 + drive, counted));
      // A host's folder holds its drives' files side by side.
      for (const auto& file : fs::directory_iterator(fs::path(base).parent_path())) {
        fs::rename(file.path(), dir / host / ("d" + std::to_string(drive) + file.path().filename().string().substr(1)));
      }
      fs::remove(fs::path(base).parent_path());
    }
    return path(host);
  }
};

TEST_F(Lab, TheMergedPercentilesAreThoseOfAPlainSortOfEveryCommand) {
  std::vector<std::uint64_t> counted;
  const std::string one = hostOf("one", 3, 4000, counted);
  const std::string two = hostOf("host-two", 2, 7000, counted);
  const Ran ran = report({"lab", one, two, "--out", path("lab.html")});
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  const std::string json = fileText(path("lab.json"));
  std::sort(counted.begin(), counted.end());
  const std::uint64_t n = counted.size();
  EXPECT_EQ(jsonFigure(json, "\"all\": {\"count\": "), std::to_string(n));
  const struct {
    const char* name;
    std::uint64_t ppm;
  } percentiles[] = {{"50", 500000}, {"90", 900000}, {"99", 990000}, {"99.9", 999000}, {"99.99", 999900}};
  const std::size_t all = json.find("\"all\": {");
  for (const auto& p : percentiles) {
    SCOPED_TRACE(p.name);
    const std::uint64_t rank = (n * p.ppm + 999999) / 1000000;
    const std::uint64_t edge = std::min(upperEdgeNs(bucketOf(counted[rank - 1])), counted.back());
    EXPECT_EQ(jsonFigure(json.substr(all), std::string("\"") + p.name + "\": "), ms6(edge));
  }
  EXPECT_EQ(jsonFigure(json.substr(all), "\"99.999\": "), "null");  // 29,000 commands are too few
  // The exact maximum in the counter's ticks (100 ns on Windows).
  EXPECT_NEAR(std::stod(jsonFigure(json.substr(all), "\"max_exact_ms\": ")), counted.back() / 1e6, 0.0001);
  // Every drive in the table, the slowest at p99.9 first.
  std::vector<double> p99_9;
  for (std::size_t at = json.find("\"p99_9_ms\": "); at != std::string::npos;
       at = json.find("\"p99_9_ms\": ", at + 1)) {
    p99_9.push_back(std::stod(jsonFigure(json.substr(at), "\"p99_9_ms\": ")));
  }
  EXPECT_EQ(p99_9.size(), 5u);
  EXPECT_TRUE(std::is_sorted(p99_9.rbegin(), p99_9.rend())) << json;
  EXPECT_TRUE(contains(ran.out, "Lab page written to: " + path("lab.html") + "\n")) << ran.out;
}

// The JSON of two hosts of one drive each as the file holds it: 2,000 reads with a tail of 16
// (2.3 to 4.7 ms), and 1,000 commands with a tail of 8 half as long again (3.45 to 6.6 ms). Of the
// 3,000 commands p99.9 is the fourth longest, 5.25 ms (the bucket's edge 5.308416); the writes'
// 333 are too few for theirs. The host named first=DIR is "first", the other its folder's name.
// Neither test is long enough for a steady-state verdict (5 rounds of 1 s).
TEST_F(Lab, TheLabsJsonIsAsWritten) {
  const std::string a = reportOf("a", tailedTrace(2000, 1.0, false, true));
  const std::string b = reportOf("b", tailedTrace(1000, 1.5));
  const Ran ran = report({"lab", "first=" + path("a"), path("b"), "--out", path("lab.html")});
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  const std::string expected = R"({"hosts": [{"name": "first", "folder": "DIR/a"}, {"name": "b", "folder": "DIR/b"}],
 "merged": {"read": {"count": 2667, "percentiles_ms": {"50": 0.202752, "90": 0.282624, "99": 0.303104, "99.9": 5.308416, "99.99": null, "99.999": null}, "max_exact_ms": 6.600000},
  "write": {"count": 333, "percentiles_ms": {"50": 0.200704, "90": 0.282624, "99": 0.303104, "99.9": null, "99.99": null, "99.999": null}, "max_exact_ms": 5.700000},
  "all": {"count": 3000, "percentiles_ms": {"50": 0.202752, "90": 0.282624, "99": 0.303104, "99.9": 5.308416, "99.99": null, "99.999": null}, "max_exact_ms": 6.600000}},
 "drives": [
  {"host": "b", "drive": "h", "count": 1000, "read_count": 667, "write_count": 333, "p50_ms": 0.202752, "p99_ms": 0.303104, "p99_9_ms": 6.160384, "p99_99_ms": null, "max_exact_ms": 6.600000, "steady_state": {"judged": false, "steady": false, "round_s": null, "from_s": null}, "base": "DIR/b/h"},
  {"host": "first", "drive": "h", "count": 2000, "read_count": 2000, "write_count": 0, "p50_ms": 0.202752, "p99_ms": 0.303104, "p99_9_ms": 4.128768, "p99_99_ms": null, "max_exact_ms": 4.700000, "steady_state": {"judged": false, "steady": false, "round_s": null, "from_s": null}, "base": "DIR/a/h"}]}
)";
  EXPECT_EQ(replaced(replaced(fileText(path("lab.json")), asJson(dir.string()), "DIR"), "\\\\", "/"), expected);
}

// fio's own reader of histogram logs takes the merged log, and finds every command in it and the
// merged median within the buckets' bound. Debian's fio package ships it gzipped.
TEST_F(Lab, FiosHistogramLogScriptReadsTheMergedLog) {
#if defined(_WIN32)
  GTEST_SKIP() << "fio's script runs with the native build's python3: the Windows build writes the same log";
#endif
  const fs::path gzipped = "/usr/share/doc/fio/fio-histo-log-pctiles.py.gz";
  if (!fs::exists(gzipped)) GTEST_SKIP() << "no " << gzipped << ": install fio (scripts/install-deps) to run this test";
  std::vector<std::uint64_t> counted;
  const std::string one = hostOf("one", 2, 5000, counted);
  const std::string two = hostOf("two", 1, 5000, counted);
  ASSERT_EQ(report({"lab", one, two, "--out", path("lab.html")}).exitCode, 0);
  const std::string script = path("fio-histo-log-pctiles.py");
  const std::string output = path("pctiles.txt");
  const std::string command = "gzip -dc '" + gzipped.string() + "' > '" + script + "' && python3 '" + script +
                              "' --percentiles 50 --output-unit usec '" + path("lab.clat_hist.log") + "' > '" + output +
                              "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << fileText(output);
  std::uint64_t samples = 0;
  double median = 0;
  bool header = false;
  for (const std::string& row : lines(fileText(output))) {
    if (row.rfind("msec-since-start", 0) == 0) {
      header = true;
      continue;
    }
    if (!header || row.find(',') == std::string::npos) continue;
    std::istringstream fields(row);
    std::string ms, count, value;
    std::getline(fields, ms, ',');
    std::getline(fields, count, ',');
    std::getline(fields, value, ',');
    samples += std::stoull(count);
    if (std::stoull(count) > 0) median = std::stod(value);
  }
  ASSERT_TRUE(header) << fileText(output);
  EXPECT_EQ(samples, counted.size());
  std::sort(counted.begin(), counted.end());
  const double exact = counted[(counted.size() + 1) / 2 - 1] / 1000.0;
  EXPECT_NEAR(median, exact, exact / 32) << fileText(output);
}

// Each drive's steady-state verdict as its B.qos.json gives it: the shortest round length that
// reached steady state, "no" or "not judged", none from a report older than the verdict, and a
// refusal of one of another layout.
TEST_F(Lab, TheTableGivesEachDrivesSteadyStateVerdict) {
  const std::string base = reportOf("host", tailedTrace(1000, 1.0));
  const std::string qos = fileText(base + ".qos.json");
  ASSERT_TRUE(contains(qos, "\"steady_state\": [],"));
  const std::string notSteady =
      R"({"round_s": 1, "rounds": 12, "steady": false, "from_s": null, "to_s": null, "iops": null, "p99_9_ms": null})";
  const struct {
    const char* name;
    std::string steadyState;  // the member as the file holds it, or none
    std::string verdict;      // the lab JSON's, or the refusal's words
  } cases[] = {
      {"steady in rounds of 10 s", R"("steady_state": [)" + notSteady + R"(,
   {"round_s": 10, "rounds": 6, "steady": true, "from_s": 10, "to_s": 60, "iops": 1000.0, "p99_9_ms": 0.100000}],)",
       R"({"judged": true, "steady": true, "round_s": 10, "from_s": 10})"},
      {"steady in rounds of 1 s and of 10 s",
       R"("steady_state": [{"round_s": 1, "rounds": 70, "steady": true, "from_s": 3, "to_s": 8, "iops": 1000.0, "p99_9_ms": 0.100000},
   {"round_s": 10, "rounds": 7, "steady": true, "from_s": 20, "to_s": 70, "iops": 1000.0, "p99_9_ms": 0.100000}],)",
       R"({"judged": true, "steady": true, "round_s": 1, "from_s": 3})"},
      {"not steady", R"("steady_state": [)" + notSteady + "],",
       R"({"judged": true, "steady": false, "round_s": null, "from_s": null})"},
      {"not judged", R"("steady_state": [],)",
       R"({"judged": false, "steady": false, "round_s": null, "from_s": null})"},
      {"a report older than the verdict", "", "null"},
      {"a verdict of another layout", R"("steady_state": {"steady": true},)",
       ": a \"steady_state\" other than a list of each round length's verdict (round_s, steady, from_s), which this "
       "version of the agent's files does not have"},
      {"a steady verdict without its second", R"("steady_state": [{"round_s": 1, "rounds": 9, "steady": true}],)",
       ": a \"steady_state\" other than a list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write("host/h.qos.json", replaced(qos, "\"steady_state\": [],", c.steadyState));
    const Ran ran = report({"lab", path("host"), "--out", path("lab.html")});
    if (c.verdict[0] == ':') {
      EXPECT_EQ(ran.exitCode, trelvane_report::kBadInput);
      EXPECT_TRUE(contains(ran.err, "trelvane-report lab: " + base + ".qos.json" + c.verdict)) << ran.err;
      continue;
    }
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_TRUE(contains(fileText(path("lab.json")), "\"steady_state\": " + c.verdict + ", \"base\": "))
        << fileText(path("lab.json"));
  }
}

TEST_F(Lab, BadInputIsRefusedNamingTheFolderOrFile) {
  std::vector<std::uint64_t> counted;
  const std::string good = hostOf("good", 1, 1000, counted);
  const std::string cut = hostOf("cut", 2, 1000, counted);
  const std::string log = fileText(cut + "/d2.clat_hist.log");
  write("cut/d2.clat_hist.log", log.substr(0, log.size() / 2));
  fs::create_directories(dir / "empty");
  write("empty/notes.txt", "no report here\n");
  const struct {
    const char* name;
    std::vector<std::string> hosts;
    std::string message;
  } cases[] = {
      {"FolderOfNoReports", {good, path("empty")}, path("empty") + ": a folder that holds no report"},
      {"MissingFolder", {good, path("gone")}, path("gone") + ": no such report"},
      {"CutLog", {good, cut}, (fs::path(cut) / "d2.clat_hist.log").string() + ": cut short at line 1 "},
      {"TwoHostsOfOneName", {good, "good=" + cut}, "two hosts named good: name each with NAME=DIR"},
      {"NoHosts", {}, "give the hosts' folders of reports"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = {"lab"};
    arguments.insert(arguments.end(), c.hosts.begin(), c.hosts.end());
    arguments.insert(arguments.end(), {"--out", path(std::string(c.name) + ".html")});
    const Ran ran = report(arguments);
    EXPECT_EQ(ran.exitCode, trelvane_report::kBadInput);
    EXPECT_TRUE(contains(ran.err, "trelvane-report lab: " + c.message)) << ran.err;
    EXPECT_FALSE(fs::exists(path(std::string(c.name) + ".html")));
    EXPECT_FALSE(fs::exists(path(std::string(c.name) + ".clat_hist.log")));
  }
}

}  // namespace
