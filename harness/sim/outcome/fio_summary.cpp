#include "sim/outcome/fio_summary.h"

#include <charconv>

#include "sim/outcome/summary.h"
#include "rules/json.h"

namespace sim {

const std::uint32_t kFioPercentilePpm[kFioPercentileCount] = {
    10000,  50000,  100000, 200000, 300000, 400000, 500000, 600000, 700000,
    800000, 900000, 950000, 990000, 995000, 999000, 999500, 999900,
};

namespace {

// A number with six decimals in the C locale's form, as fio writes its figures.
std::string fixed6(double value) {
  char digits[400];
  const std::to_chars_result written =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
  return written.ec == std::errc() ? std::string(digits, written.ptr) : std::string("0.000000");
}

// "99.990000": fio's key of a percentile.
std::string percentileKey(std::uint32_t ppm) {
  const std::string fraction = std::to_string(1000000 + ppm % 10000);
  return std::to_string(ppm / 10000) + "." + fraction.substr(3) + "00";
}

std::string latencyJson(const FioDirection& d) {
  std::string text = "{\"min\": " + std::to_string(d.minNs) + ", \"max\": " + std::to_string(d.maxNs) +
                     ", \"mean\": " + fixed6(d.mean) + ", \"stddev\": " + fixed6(d.deviation()) +
                     ", \"N\": " + std::to_string(d.count) + ", \"percentile\": {";
  for (int i = 0; i < kFioPercentileCount; ++i) {
    text += std::string(i == 0 ? "" : ", ") + "\"" + percentileKey(kFioPercentilePpm[i]) +
            "\": " + std::to_string(fioPercentileNs(d, kFioPercentilePpm[i]));
  }
  text += "}";
  // As fio: the buckets that hold a command, by their values; none at all without a command.
  if (d.count > 0) {
    text += ", \"bins\": {";
    bool first = true;
    for (unsigned b = 0; b < kFioBuckets; ++b) {
      if (d.bins[b] == 0) continue;
      text += std::string(first ? "" : ", ") + "\"" + std::to_string(fioBucketValueNs(b)) +
              "\": " + std::to_string(d.bins[b]);
      first = false;
    }
    text += "}";
  }
  return text + "}";
}

std::string directionJson(const FioDirection& d, std::uint64_t commands, std::uint64_t bytes, double seconds) {
  const double rate = seconds > 0 ? 1.0 / seconds : 0.0;
  return "{\"io_bytes\": " + std::to_string(bytes) + ", \"io_kbytes\": " + std::to_string(bytes / 1024) +
         ", \"bw_bytes\": " + std::to_string(static_cast<std::uint64_t>(static_cast<double>(bytes) * rate)) +
         ", \"bw\": " + std::to_string(static_cast<std::uint64_t>(static_cast<double>(bytes / 1024) * rate)) +
         ", \"iops\": " + fixed6(static_cast<double>(commands) * rate) +
         ", \"runtime\": " + std::to_string(static_cast<std::uint64_t>(seconds * 1000)) +
         ", \"total_ios\": " + std::to_string(commands) +
         ", \"short_ios\": 0, \"drop_ios\": 0, \"lat_ns\": " + latencyJson(d) + "}";
}

}  // namespace

std::uint64_t fioPercentileNs(const FioDirection& direction, std::uint32_t ppm) {
  if (direction.count == 0) return 0;
  // The share of the count, rounded up: the rank of the command the percentile is.
  const std::uint64_t millions = direction.count / 1000000;
  const std::uint64_t rest = direction.count % 1000000;
  std::uint64_t rank = millions * ppm + (rest * ppm + 999999) / 1000000;
  if (rank < 1) rank = 1;
  std::uint64_t seen = 0;
  for (unsigned b = 0; b < kFioBuckets; ++b) {
    seen += direction.bins[b];
    if (seen >= rank) return fioBucketValueNs(b);
  }
  return fioBucketValueNs(kFioBuckets - 1);
}

std::string fioJsonPlus(const FioSummaryInput& input) {
  const TestsRun& run = *input.run;
  const std::size_t views = input.latencyFrom.size() > 1 ? input.latencyFrom.size() : 1;
  const std::size_t own = run.drives.size() / views;
  std::string text = "{\n  \"fio version\": " + rules::jsonString("trelvane-sim-" + input.version) +
                     ",\n  \"time\": " + rules::jsonString(run.startTime) + ",\n  \"jobs\": [";
  static const FioDirection none;
  for (std::size_t i = 0; i < run.drives.size(); ++i) {
    const DriveResult& drive = run.drives[i];
    const FioLatency* latency = i < run.fioLatency.size() ? &run.fioLatency[i] : nullptr;
    const std::size_t view = own == 0 ? 0 : i / own;
    const std::string from = view < input.latencyFrom.size() ? input.latencyFrom[view] : "start";
    const std::string description = "trelvane-sim drive " + std::to_string(i + 1) +
                                    (view > 0 ? ", drive " + std::to_string(i % own + 1) + "'s commands" : "") +
                                    ", each timed from its " + (from == "due" ? "due time" : "start");
    const std::uint64_t readBytes = input.realIo ? drive.io.readBytes : 0;
    const std::uint64_t writeBytes = input.realIo ? drive.io.bytes - drive.io.readBytes : 0;
    const double busy = drive.seconds > 0 ? 100.0 / drive.seconds : 0.0;
    text += std::string(i == 0 ? "\n" : ",\n") +
            "    {\"jobname\": " + rules::jsonString("drive" + std::to_string(i + 1)) +
            ", \"groupid\": 0, \"error\": " + std::to_string(drive.testStatus) +
            ", \"job options\": {\"description\": " + rules::jsonString(description) + "}" + ",\n     \"read\": " +
            directionJson(latency != nullptr ? latency->reads : none, drive.reads, readBytes, drive.seconds) +
            ",\n     \"write\": " +
            directionJson(latency != nullptr ? latency->writes : none, drive.writes, writeBytes, drive.seconds) +
            ",\n     \"trim\": " + directionJson(none, 0, 0, drive.seconds) +
            ",\n     \"job_runtime\": " + std::to_string(static_cast<std::uint64_t>(drive.seconds * 1000)) +
            ", \"usr_cpu\": " + fixed6(drive.userSeconds * busy) +
            ", \"sys_cpu\": " + fixed6(drive.systemSeconds * busy) + "}";
  }
  return text + "\n  ]\n}\n";
}

}  // namespace sim
