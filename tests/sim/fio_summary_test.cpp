// The run's result in fio's json+ layout: fio's own buckets and percentile rule, the file's text,
// and fio's own reader of json+ (Debian's fio_jsonplus_clat2csv) on a real run, whose figures
// agree with the agent's report of the same commands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "rules/latency_buckets.h"
#include "sim/drives/fio_latency.h"
#include "sim/outcome/fio_summary.h"
#include "sim_run_fixture.h"

namespace {

// A bucket as fio's histogram has it: 1 ns wide below 128 ns, then 64 to each doubling, named by
// its middle; the last one holds every longer time.
TEST(FioLatency, BucketsAreFiosOwn) {
  struct Case {
    std::uint64_t ns;
    unsigned bucket;
    std::uint64_t lower, upper, value;
  };
  const Case cases[] = {
      {0, 0, 0, 1, 0},
      {127, 127, 127, 128, 127},
      {128, 128, 128, 130, 129},
      {129, 128, 128, 130, 129},
      {130, 129, 130, 132, 131},
      {255, 191, 254, 256, 255},
      {256, 192, 256, 260, 258},
      {1000, 317, 1000, 1008, 1004},
      {1048576, 960, 1048576, 1064960, 1056768},
      {(std::uint64_t{1} << 34) - 1, 1855, 17045651456, std::uint64_t{1} << 34, 17112760320},
      {std::uint64_t{1} << 40, 1855, 17045651456, std::uint64_t{1} << 34, 17112760320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ns);
    const unsigned bucket = rules::bucketOfNs(c.ns);
    EXPECT_EQ(bucket, c.bucket);
    EXPECT_EQ(rules::bucketLowerNs(bucket), c.lower);
    EXPECT_EQ(rules::bucketUpperNs(bucket), c.upper);
    EXPECT_EQ(sim::fioBucketValueNs(bucket), c.value);
  }
}

// fio's rule: the first bucket at which the commands counted reach the percentile's share.
TEST(FioLatency, APercentileIsTheBucketWhereItsShareIsReached) {
  sim::FioDirection direction;
  EXPECT_EQ(sim::fioPercentileNs(direction, 500000), 0u);
  for (int i = 0; i < 50; ++i) direction.add(100);
  for (int i = 0; i < 49; ++i) direction.add(1000);
  direction.add(1048576);
  struct Case {
    std::uint32_t ppm;
    std::uint64_t ns;
  };
  const Case cases[] = {{10000, 100},   {500000, 100},     {500001, 1004},   {600000, 1004},
                        {990000, 1004}, {995000, 1056768}, {999900, 1056768}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ppm);
    EXPECT_EQ(sim::fioPercentileNs(direction, c.ppm), c.ns);
  }
  EXPECT_EQ(direction.count, 100u);
  EXPECT_EQ(direction.minNs, 100u);
  EXPECT_EQ(direction.maxNs, 1048576u);
  EXPECT_NEAR(direction.mean, (50 * 100 + 49 * 1000 + 1048576) / 100.0, 1e-6);
}

TEST(FioSummary, TheFileIsFiosJsonPlusLayout) {
  sim::TestsRun run;
  run.startTime = "2027-01-03T02:47:14Z";
  run.drives.resize(1);
  sim::DriveResult& drive = run.drives[0];
  drive.threadStarted = drive.testStarted = drive.testEnded = true;
  drive.issued = drive.reads = 103;
  drive.seconds = 2;
  drive.userSeconds = 0.5;
  drive.systemSeconds = 0.25;
  drive.io.bytes = drive.io.readBytes = 103 * 4096;
  run.fioLatency.resize(1);
  for (const std::uint64_t ns : {100, 1000, 1000}) run.fioLatency[0].reads.add(ns);
  sim::FioSummaryInput input;
  input.run = &run;
  input.version = "1.1.0";
  input.realIo = true;
  const std::string none =
      "\"lat_ns\": {\"min\": 0, \"max\": 0, \"mean\": 0.000000, \"stddev\": 0.000000, \"N\": 0, \"percentile\": "
      "{\"1.000000\": 0, \"5.000000\": 0, \"10.000000\": 0, \"20.000000\": 0, \"30.000000\": 0, \"40.000000\": 0, "
      "\"50.000000\": 0, \"60.000000\": 0, \"70.000000\": 0, \"80.000000\": 0, \"90.000000\": 0, \"95.000000\": 0, "
      "\"99.000000\": 0, \"99.500000\": 0, \"99.900000\": 0, \"99.950000\": 0, \"99.990000\": 0}}}";
  const std::string idle =
      "{\"io_bytes\": 0, \"io_kbytes\": 0, \"bw_bytes\": 0, \"bw\": 0, \"iops\": 0.000000, "
      "\"runtime\": 2000, \"total_ios\": 0, \"short_ios\": 0, \"drop_ios\": 0, " +
      none;
  EXPECT_EQ(sim::fioJsonPlus(input),
            "{\n"
            "  \"fio version\": \"trelvane-sim-1.1.0\",\n"
            "  \"time\": \"2027-01-03T02:47:14Z\",\n"
            "  \"jobs\": [\n"
            "    {\"jobname\": \"drive1\", \"groupid\": 0, \"error\": 0, \"job options\": {\"description\": "
            "\"trelvane-sim drive 1, each timed from its start\"},\n"
            "     \"read\": {\"io_bytes\": 421888, \"io_kbytes\": 412, \"bw_bytes\": 210944, \"bw\": 206, "
            "\"iops\": 51.500000, \"runtime\": 2000, \"total_ios\": 103, \"short_ios\": 0, \"drop_ios\": 0, "
            "\"lat_ns\": {\"min\": 100, \"max\": 1000, \"mean\": 700.000000, \"stddev\": 519.615242, \"N\": 3, "
            "\"percentile\": {\"1.000000\": 100, \"5.000000\": 100, \"10.000000\": 100, \"20.000000\": 100, "
            "\"30.000000\": 100, \"40.000000\": 1004, \"50.000000\": 1004, \"60.000000\": 1004, \"70.000000\": 1004, "
            "\"80.000000\": 1004, \"90.000000\": 1004, \"95.000000\": 1004, \"99.000000\": 1004, \"99.500000\": 1004, "
            "\"99.900000\": 1004, \"99.950000\": 1004, \"99.990000\": 1004}, \"bins\": {\"100\": 1, \"1004\": 2}}},\n"
            "     \"write\": " +
                idle +
                ",\n"
                "     \"trim\": " +
                idle +
                ",\n"
                "     \"job_runtime\": 2000, \"usr_cpu\": 25.000000, \"sys_cpu\": 12.500000}\n"
                "  ]\n"
                "}\n");
}

// The number after `"key": ` at or after `from` in `text`, or -1.
double numberAt(const std::string& text, const std::string& key, std::size_t from) {
  const std::string marker = "\"" + key + "\": ";
  const std::size_t at = text.find(marker, from);
  if (at == std::string::npos || from == std::string::npos) return -1;
  return std::stod(text.substr(at + marker.size()));
}

class FioSummaryRun : public SimRun {};

// A real run's file, read by fio's own json+ reader, which checks its buckets against the CSV it
// makes of them; each job's count, mean and maximum are those of its drive's QoS file, and each of
// the QoS file's fine percentiles lies in the bucket that fio's percentile names.
TEST_F(FioSummaryRun, FiosReaderTakesTheFileAndItsFiguresAreTheReports) {
  if (std::system("command -v fio_jsonplus_clat2csv >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "fio_jsonplus_clat2csv is not installed: install fio and python3-six (scripts/install-deps)";
  }
  struct Case {
    std::vector<std::string> arguments;
    unsigned jobs;
  };
  const Case cases[] = {
      {{"--iodepth", "1"}, 1},
      {{"--iodepth", "4", "--rate-iops", "20000", "--latency-from", "both"}, 2},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string base = path("f" + std::to_string(index++));
    SCOPED_TRACE(base);
    std::vector<std::string> arguments = {"--target",
                                          path("t.bin"),
                                          "--region",
                                          "1M",
                                          "--ops",
                                          "3000",
                                          "--set",
                                          "Datafile Path=" + base + ".dat",
                                          "--set",
                                          "Sampling Resolution=1",
                                          "--summary-json-fio",
                                          base + ".fio.json"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Ran ran = run(arguments);
    if (ran.exitCode == sim::kBadInput && contains(ran.err, "uses io_uring, which this system refuses")) continue;
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    const std::string fio = withLf(fileText(base + ".fio.json"));
    const std::string csv = base + ".csv";
    const std::string command = "fio_jsonplus_clat2csv '" + base + ".fio.json' '" + csv + "' > '" + base +
                                ".out' 2>&1 && fio_jsonplus_clat2csv '" + base + ".fio.json' '" + csv +
                                "' --validate >> '" + base + ".out' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << fileText(base + ".out");
    for (unsigned job = 0; job < c.jobs; ++job) {
      SCOPED_TRACE("job " + std::to_string(job));
      EXPECT_TRUE(contains(fileText(base + ".out"), base + "_job" + std::to_string(job) + ".csv validated"));
      const std::size_t at = fio.find("{\"jobname\": \"drive" + std::to_string(job + 1) + "\"");
      ASSERT_NE(at, std::string::npos) << fio;
      const std::string qos = withLf(fileText(job == 0 ? base + ".qos.json" : base + "-drive2.qos.json"));
      for (const char* side : {"read", "write"}) {
        SCOPED_TRACE(side);
        const std::size_t direction = fio.find(std::string("\"") + side + "\": {", at);
        const std::size_t figures = qos.find(std::string("\"") + side + "\": {");
        ASSERT_NE(figures, std::string::npos) << qos;
        const double count = numberAt(qos, "count", figures);
        EXPECT_EQ(numberAt(fio, "N", direction), count);
        if (count == 0) continue;
        EXPECT_NEAR(numberAt(fio, "mean", direction), numberAt(qos, "mean_exact_ms", figures) * 1e6, 0.5);
        EXPECT_NEAR(numberAt(fio, "max", direction), numberAt(qos, "max_exact_ms", figures) * 1e6, 0.5);
        const std::size_t fine = qos.find("\"percentiles_fine_ms\": {", figures);
        for (const char* percentile : {"50", "90", "99", "99.9"}) {
          SCOPED_TRACE(percentile);
          const std::string key = std::string("\"") + percentile + "\": ";
          const std::size_t value = qos.find(key, fine) + key.size();
          if (qos.compare(value, 4, "null") == 0) continue;
          const double agentNs = std::round(std::stod(qos.substr(value)) * 1e6);
          const std::string fioKey =
              std::string(percentile) + (std::string(percentile) == "99.9" ? "00000" : ".000000");
          const auto fioNs = static_cast<std::uint64_t>(numberAt(fio, fioKey, direction));
          const unsigned bucket = rules::bucketOfNs(fioNs);
          EXPECT_GE(agentNs, static_cast<double>(rules::bucketLowerNs(bucket))) << fioNs;
          EXPECT_LE(agentNs, static_cast<double>(rules::bucketUpperNs(bucket))) << fioNs;
        }
      }
    }
  }
}

}  // namespace
