#include "sim/outcome/summary.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rules/json.h"

namespace sim {

using rules::jsonString;

namespace {

// printf's fixed-point "%W.Pf" with any text before it ("%.3f", " %10.1f"), written in the C
// locale's form whatever locale the process has: std::to_chars, as the agent writes its numbers.
std::string format(const char* pattern, double value) {
  const char* const percent = std::strchr(pattern, '%');
  char* after = nullptr;
  const unsigned long width = std::strtoul(percent + 1, &after, 10);
  const int precision = *after == '.' ? static_cast<int>(std::strtol(after + 1, &after, 10)) : 6;
  char digits[400];
  const std::to_chars_result written =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, precision);
  const std::string number = written.ec == std::errc() ? std::string(digits, written.ptr) : std::string("nan");
  const std::size_t padding = number.size() < width ? width - number.size() : 0;
  return std::string(pattern, percent) + std::string(padding, ' ') + number;
}

struct Row {
  std::uint64_t issued = 0, warmUp = 0, counted = 0, errors = 0, bytes = 0;
  std::uint64_t failed = 0;  // of the issued, with a non-zero status (the warm-up's too)
  std::uint64_t reads = 0, writes = 0, readBytes = 0;
  double seconds = 0;
};

// As the agent counts: nothing of the warm-up, and past it no failed command when "Discard
// Errors" is set, and never one of status 0xFFFFFFFF. The errors are those past the warm-up.
Row rowOf(const DriveResult& drive, bool discarded) {
  Row row;
  row.issued = drive.issued;
  row.warmUp = drive.issued < kWarmUpOps ? drive.issued : kWarmUpOps;
  row.errors = drive.failedCounted;
  row.counted = drive.issued - row.warmUp - (discarded ? drive.failedCounted : drive.neverCounted);
  row.bytes = drive.io.bytes;
  row.failed = drive.failed;
  row.reads = drive.reads;
  row.writes = drive.writes;
  row.readBytes = drive.io.readBytes;
  row.seconds = drive.seconds;
  return row;
}

// The drives whose commands were their own: with two views of the commands, the first half.
std::size_t ownDrives(const SummaryInput& input) {
  const std::size_t views = input.latencyFrom.size() > 1 ? input.latencyFrom.size() : 1;
  return input.run->drives.size() / views;
}

Row totalOf(const SummaryInput& input) {
  Row total;
  for (std::size_t i = 0; i < ownDrives(input); ++i) {
    const Row row = rowOf(input.run->drives[i], input.errorsDiscarded);
    total.issued += row.issued;
    total.warmUp += row.warmUp;
    total.counted += row.counted;
    total.errors += row.errors;
    total.bytes += row.bytes;
    total.failed += row.failed;
    total.reads += row.reads;
    total.writes += row.writes;
    total.readBytes += row.readBytes;
  }
  total.seconds = input.run->seconds;
  return total;
}

double perSecond(double amount, double seconds) { return seconds > 0 ? amount / seconds : 0.0; }

double perSecond(std::uint64_t amount, double seconds) { return perSecond(static_cast<double>(amount), seconds); }

// The drives' own rates added up, each over its own test's seconds: what the drives did together,
// where the total's rate is over the run's wall time.
double drivesRate(const SummaryInput& input) {
  double sum = 0;
  for (std::size_t i = 0; i < ownDrives(input); ++i) {
    sum += perSecond(input.run->drives[i].issued, input.run->drives[i].seconds);
  }
  return sum;
}

// A drive's thread busy this share of its test or more was the limit of the test, not the drive.
constexpr double kBusyThread = 0.9;

double busyShare(const DriveResult& drive) {
  return drive.seconds > 0 ? (drive.userSeconds + drive.systemSeconds) / drive.seconds : 0.0;
}

double milliseconds(std::uint64_t ns) { return static_cast<double>(ns) / 1e6; }

double meanLateMs(const Lateness& late) {
  return late.started > 0 ? milliseconds(late.totalNs) / static_cast<double>(late.started) : 0.0;
}

// Whether a rate-limited drive kept the rate its schedule asked of it: started its commands no
// more than 1 % slower than they fell due (the last one's lateness against the schedule's span
// and one gap more), and on average no more than 1 ms late. Against the schedule, not the asked
// figure, so that Poisson gaps that happened to be long, or the last commands' own time in the
// queue, are not taken for a drive falling behind.
bool rateKept(const Lateness& late, std::uint64_t asked) {
  if (late.started == 0 || asked == 0) return true;
  if (meanLateMs(late) > 1.0) return false;
  const double scheduledNs = static_cast<double>(late.dueSpanNs) + 1e9 / static_cast<double>(asked);
  return static_cast<double>(late.lastNs) <= scheduledNs / 99.0;
}

std::string reportState(const SummaryInput& input, std::size_t drive) {
  const DriveResult& result = input.run->drives[drive];
  const DriveOutcome& outcome = (*input.outcomes)[drive];
  if (!result.threadStarted) return "not started";
  if (outcome.reportWritten) return "written";
  if (outcome.commandsFailed) return "written, commands failed";
  if (result.aborted) return "aborted";
  if (!outcome.noReport.empty()) return "none";
  return "failed";
}

// The request that stopped the run, in the system's words.
std::string stopName(int signal) {
#if defined(_WIN32)
  return signal == 15 ? "Ctrl-Break" : "Ctrl-C";
#else
  return signal == 15 ? "SIGTERM" : signal == 1 ? "SIGHUP" : "SIGINT";
#endif
}

// The request that cut the run short; one set by hand (a test's) may not say.
int firstStop(const TestsRun& run) { return run.firstSignal != 0 ? run.firstSignal : run.signal; }

// ", then aborted by a second", or by what it was when that was another request.
std::string abortText(const TestsRun& run) {
  if (run.stopLevel < 2) return "";
  return run.signal == firstStop(run) ? ", then aborted by a second" : ", then aborted by " + stopName(run.signal);
}

std::string textRow(const std::string& name, const Row& row, bool realIo, const std::string& report) {
  char line[256];
  std::snprintf(line, sizeof line, "  %6s %12llu %8llu %12llu %8llu", name.c_str(),
                static_cast<unsigned long long>(row.issued), static_cast<unsigned long long>(row.warmUp),
                static_cast<unsigned long long>(row.counted), static_cast<unsigned long long>(row.errors));
  std::string text = line + format(" %10.3f", row.seconds) +
                     format(" %12.0f", perSecond(static_cast<double>(row.issued), row.seconds));
  if (realIo) {
    text += format(" %11.0f", perSecond(static_cast<double>(row.issued - row.failed), row.seconds)) +
            format(" %10.1f", perSecond(static_cast<double>(row.bytes) / 1e6, row.seconds));
  }
  if (!report.empty()) text += "  " + report;
  return text + "\n";
}

std::string jsonRow(const Row& row, bool realIo, bool replay) {
  std::string text = "\"issued\": " + std::to_string(row.issued) + ", \"warmUp\": " + std::to_string(row.warmUp) +
                     ", \"counted\": " + std::to_string(row.counted) + ", \"errors\": " + std::to_string(row.errors) +
                     (replay ? ", \"replaySeconds\": " : ", \"seconds\": ") + format("%.6f", row.seconds) +
                     (replay ? ", \"replayCommandsPerSecond\": " : ", \"commandsPerSecond\": ") +
                     format("%.1f", perSecond(static_cast<double>(row.issued), row.seconds));
  text += std::string(replay ? ", \"replaySucceededPerSecond\": " : ", \"succeededPerSecond\": ") +
          format("%.1f", perSecond(row.issued - row.failed, row.seconds)) +
          ", \"reads\": " + std::to_string(row.reads) + ", \"writes\": " + std::to_string(row.writes) +
          (replay ? ", \"replayReadsPerSecond\": " : ", \"readsPerSecond\": ") +
          format("%.1f", perSecond(row.reads, row.seconds)) +
          (replay ? ", \"replayWritesPerSecond\": " : ", \"writesPerSecond\": ") +
          format("%.1f", perSecond(row.writes, row.seconds));
  if (realIo) {
    const std::uint64_t writeBytes = row.bytes - row.readBytes;
    text += ", \"bytes\": " + std::to_string(row.bytes) + ", \"megabytesPerSecond\": " +
            format("%.3f", perSecond(static_cast<double>(row.bytes) / 1e6, row.seconds)) +
            ", \"readBytes\": " + std::to_string(row.readBytes) + ", \"writeBytes\": " + std::to_string(writeBytes) +
            ", \"readMegabytesPerSecond\": " +
            format("%.3f", perSecond(static_cast<double>(row.readBytes) / 1e6, row.seconds)) +
            ", \"writeMegabytesPerSecond\": " +
            format("%.3f", perSecond(static_cast<double>(writeBytes) / 1e6, row.seconds));
  }
  return text;
}

// What the drive's own thread took, and, with a ramp or a rate, what they did.
std::string driveJson(const SummaryInput& input, const DriveResult& drive) {
  std::string text = ", \"thread\": {\"userSeconds\": " + format("%.3f", drive.userSeconds) +
                     ", \"systemSeconds\": " + format("%.3f", drive.systemSeconds) +
                     ", \"busyShare\": " + format("%.3f", busyShare(drive)) + "}";
  if (drive.rampSeconds > 0) {
    text += ", \"ramp\": {\"commands\": " + std::to_string(drive.rampCommands) +
            ", \"seconds\": " + format("%.6f", drive.rampSeconds) + "}";
  }
  if (input.rateIops != 0) {
    const Lateness& late = drive.io.lateness;
    text += ", \"rate\": {\"asked\": " + std::to_string(input.rateIops) +
            ", \"reached\": " + format("%.1f", perSecond(drive.issued, drive.seconds)) +
            ", \"started\": " + std::to_string(late.started) + ", \"lateMeanMs\": " + format("%.6f", meanLateMs(late)) +
            ", \"lateMaxMs\": " + format("%.6f", milliseconds(late.maxNs)) +
            ", \"lateOneMsOrMore\": " + std::to_string(late.lateOneMs) +
            ", \"kept\": " + (rateKept(late, input.rateIops) ? "true" : "false") + "}";
  }
  return text;
}

// With a rate, what the drive's times ran from, and whose commands a second view's drive had.
std::string latencyJson(const SummaryInput& input, std::size_t drive) {
  if (input.rateIops == 0) return "";
  const std::size_t own = ownDrives(input);
  const std::size_t view = own == 0 ? 0 : drive / own;
  std::string text = ", \"latencyFrom\": " +
                     jsonString(view < input.latencyFrom.size() ? input.latencyFrom[view] : std::string("start"));
  if (view > 0) text += ", \"commandsOf\": " + std::to_string(drive % own + 1);
  return text;
}

// Below the table, with a rate: what each report's times run from.
std::string latencyLines(const SummaryInput& input) {
  if (input.rateIops == 0) return "";
  const std::vector<std::string>& views = input.latencyFrom;
  const auto from = [](const std::string& view) {
    return view == "due" ? std::string("from its due time (the response time at the rate asked)")
                         : std::string("from its start (the time it was handed to the system)");
  };
  if (views.size() < 2) return "  each command's time runs " + from(views.empty() ? "start" : views[0]) + "\n";
  const std::size_t own = ownDrives(input);
  std::string text;
  for (std::size_t v = 0; v < views.size(); ++v) {
    const std::string first = std::to_string(v * own + 1);
    text += (own == 1 ? "  drive " + first : "  drives " + first + " to " + std::to_string((v + 1) * own)) +
            (v == 0 ? std::string(": each command's time runs ")
             : own == 1
                 ? ": drive 1's commands again, each one's time "
                 : ": the same commands (drive K's as drive " + std::to_string(v * own) + " + K's), each one's time ") +
            from(views[v]) + "\n";
  }
  return text;
}

// Below the table, with more than one report written: which drive's each of the agent's
// "Sampling Division = N" lines on standard output is. Each written report prints one as it writes
// its data file, and the reports end one at a time in drive order.
std::string divisionLines(const SummaryInput& input) {
  std::vector<std::size_t> written;
  for (std::size_t i = 0; i < input.outcomes->size(); ++i) {
    const DriveOutcome& outcome = (*input.outcomes)[i];
    if (outcome.reportWritten || outcome.commandsFailed) written.push_back(i + 1);
  }
  if (written.size() < 2) return "";
  std::string drives;
  for (std::size_t k = 0; k < written.size(); ++k) {
    drives += (k == 0 ? "" : k + 1 == written.size() ? " and " : ", ") + std::to_string(written[k]);
  }
  return "  the agent's \"Sampling Division = N\" lines on standard output are the reports' in drive order: drives " +
         drives + "\n";
}

// Below the table: what each drive's ramp did before its test.
std::string rampLines(const SummaryInput& input) {
  std::string text;
  const std::vector<DriveResult>& drives = input.run->drives;
  for (std::size_t i = 0; i < ownDrives(input); ++i) {
    const DriveResult& drive = drives[i];
    if (!drive.threadStarted || drive.rampSeconds <= 0) continue;
    text += "  ramp of drive " + std::to_string(i + 1) + ": " + std::to_string(drive.rampCommands) + " commands in " +
            format("%.3f", drive.rampSeconds) + " s before its test, not counted\n";
  }
  return text;
}

// Below the table: how each rate-limited drive kept its rate, and each drive whose own thread was
// the limit.
std::string driveLines(const SummaryInput& input) {
  std::string text;
  const std::vector<DriveResult>& drives = input.run->drives;
  for (std::size_t i = 0; i < ownDrives(input) && input.rateIops != 0; ++i) {
    const DriveResult& drive = drives[i];
    const Lateness& late = drive.io.lateness;
    if (!drive.threadStarted) continue;
    text += "  rate of drive " + std::to_string(i + 1) + ": " + std::to_string(input.rateIops) + "/s asked, " +
            format("%.1f", perSecond(drive.issued, drive.seconds)) + "/s reached; its commands started " +
            format("%.3f", meanLateMs(late)) + " ms late on average, at most " +
            format("%.3f", milliseconds(late.maxNs)) + " ms, " + std::to_string(late.lateOneMs) + " of " +
            std::to_string(late.started) + " by 1 ms or more\n";
  }
  for (std::size_t i = 0; i < ownDrives(input); ++i) {
    const DriveResult& drive = drives[i];
    if (!drive.threadStarted || drive.seconds < 0.1 || busyShare(drive) < kBusyThread) continue;
    text += "  drive " + std::to_string(i + 1) + "'s thread was busy " + format("%.0f", busyShare(drive) * 100) +
            " % of its test (user " + format("%.3f", drive.userSeconds) + " s, system " +
            format("%.3f", drive.systemSeconds) + " s): its rate may be this program's limit, not the drive's\n";
  }
  if (drives.size() > 1) {
    text +=
        "  the total's seconds are the run's wall time, from the drives' start to the end of their reports; the "
        "drives' own rates add up to " +
        format("%.0f", drivesRate(input)) + " commands/s\n";
  }
  return text;
}

// The trace's stamps from the earliest to the latest, in milliseconds; and as seconds with three
// decimals, exactly (2^64 - 1 ms is 18446744073709551.615 s).
std::uint64_t spanMs(const TraceFacts& trace) { return trace.lastMs - trace.firstMs; }

std::string exactSeconds(std::uint64_t ms) {
  const std::string thousandths = std::to_string(ms % 1000);
  return std::to_string(ms / 1000) + "." + std::string(3 - thousandths.size(), '0') + thousandths;
}

double commandsPerSecond(const TraceFacts& trace) {
  return static_cast<double>(trace.commands) / (static_cast<double>(spanMs(trace)) / 1000.0);
}

// "iops:20% over 5 rounds of 1 s from 0.000 s into the test"
std::string steadyStateAsked(const SummaryInput& input) {
  return input.steadyState + " over " + std::to_string(input.ssWindowS) + " rounds of 1 s from " +
         format("%.3f", static_cast<double>(input.ssRampMs) / 1000.0) + " s into the test";
}

// Below the table: whether each drive's test held steady as --steady-state asked, and when.
std::string steadyStateLines(const SummaryInput& input) {
  std::string text;
  const std::vector<DriveResult>& drives = input.run->drives;
  for (std::size_t i = 0; i < drives.size() && !input.steadyState.empty(); ++i) {
    const SteadyStateReached& steady = drives[i].io.steadyState;
    if (!drives[i].threadStarted || !steady.asked) continue;
    text += "  steady state of drive " + std::to_string(i + 1) + " (" + steadyStateAsked(input) + "): ";
    if (steady.attained) {
      text += "attained at " + format("%.3f", steady.atSeconds) + " s, in rounds " +
              std::to_string(steady.firstRound + 1) + " to " + std::to_string(steady.firstRound + input.ssWindowS) +
              ": " + format("%.1f", steady.iops) + " IOPS, p99.9 " + format("%.3f", steady.p99_9Ms) +
              " ms on average; the test ended there\n";
    } else {
      text += "not attained in its " + std::to_string(steady.rounds) + " round" + (steady.rounds == 1 ? "" : "s") +
              "; the test ran to its end\n";
    }
  }
  return text;
}

std::string steadyStateJson(const SummaryInput& input, const DriveResult& drive) {
  const SteadyStateReached& steady = drive.io.steadyState;
  if (input.steadyState.empty() || !steady.asked) return "";
  std::string text = ", \"steadyState\": {\"criteria\": " + jsonString(input.steadyState) +
                     ", \"windowSeconds\": " + std::to_string(input.ssWindowS) +
                     ", \"rampSeconds\": " + format("%.3f", static_cast<double>(input.ssRampMs) / 1000.0) +
                     ", \"rounds\": " + std::to_string(steady.rounds) +
                     ", \"attained\": " + (steady.attained ? "true" : "false");
  if (steady.attained) {
    text += ", \"attainedAtSeconds\": " + format("%.3f", steady.atSeconds) +
            ", \"firstRound\": " + std::to_string(steady.firstRound + 1) +
            ", \"iops\": " + format("%.1f", steady.iops) + ", \"p99_9Ms\": " + format("%.6f", steady.p99_9Ms);
  }
  return text + "}";
}

// "12 trim (direction 2) and 3 unknown (direction 9)"
std::string skippedText(const TraceFacts& trace) {
  std::string text;
  std::size_t i = 0;
  for (const auto& [direction, lines] : trace.skipped) {
    if (++i > 1) text += i == trace.skipped.size() ? " and " : ", ";
    text +=
        std::to_string(lines) + " " + fioDirectionName(direction) + " (direction " + std::to_string(direction) + ")";
  }
  return text;
}

std::string traceText(const TraceFacts& trace) {
  std::string text = "  the table's seconds and commands/s are the replay's own speed";
  if (trace.timed && trace.backLine == 0) {
    text += "; the trace's time stamps span " + exactSeconds(spanMs(trace)) + " s from its first command to its last";
  } else if (trace.timed) {
    text += "; the trace's time stamps step back (line " + std::to_string(trace.backLine) +
            " is stamped before the command before it) and span " + exactSeconds(spanMs(trace)) +
            " s from the earliest to the latest";
  }
  if (trace.timed && spanMs(trace) > 0) text += ", " + format("%.1f", commandsPerSecond(trace)) + " commands/s";
  text += "\n";
  if (!trace.skipped.empty()) {
    text += "  skipped: the trace's lines of neither reads nor writes, " + skippedText(trace) + "\n";
  }
  return text;
}

std::string traceJson(const TraceFacts& trace) {
  std::string text = "{\"commands\": " + std::to_string(trace.commands);
  if (trace.timed) {
    text += ", \"timeSpanSeconds\": " + exactSeconds(spanMs(trace));
    if (spanMs(trace) > 0) text += ", \"commandsPerSecond\": " + format("%.1f", commandsPerSecond(trace));
    if (trace.backLine != 0) text += ", \"timeStampsStepBackAtLine\": " + std::to_string(trace.backLine);
  }
  text += ", \"skippedLines\": [";
  std::size_t i = 0;
  for (const auto& [direction, lines] : trace.skipped) {
    text += std::string(i++ == 0 ? "" : ", ") + "{\"direction\": " + std::to_string(direction) +
            ", \"kind\": " + jsonString(fioDirectionName(direction)) + ", \"lines\": " + std::to_string(lines) + "}";
  }
  return text + "]}";
}

}  // namespace

std::string summaryText(const SummaryInput& input) {
  const TestsRun& run = *input.run;
  std::string stopped;
  if (run.stopLevel > 0 && run.threadFailure.empty()) {
    stopped = "; cut short by " + stopName(firstStop(run)) + abortText(run);
  }
  std::string text = std::string("summary (") + input.mode + "; errors " +
                     (input.errorsDiscarded ? "discarded, not counted" : "counted") + stopped + "):\n";
  if (!input.workload.empty()) {
    text += "  ";
    for (std::size_t i = 0; i < input.workload.size(); ++i) {
      const std::string& value = input.workload[i].second;
      // A string's value without its quotes: the names are this program's own, the values plain.
      const bool quoted = value.size() >= 2 && value.front() == '"';
      text +=
          (i == 0 ? "" : ", ") + input.workload[i].first + " " + (quoted ? value.substr(1, value.size() - 2) : value);
    }
    text += "\n";
  }
  text += std::string("   drive       issued  warm-up      counted   errors") +
          (input.trace != nullptr ? "   replay s   replayed/s" : "    seconds   commands/s") +
          (input.realIo ? " succeeded/s       MB/s" : "") + "  report\n";
  for (std::size_t i = 0; i < run.drives.size(); ++i) {
    text += textRow(std::to_string(i + 1), rowOf(run.drives[i], input.errorsDiscarded), input.realIo,
                    reportState(input, i));
  }
  if (run.drives.size() > 1) text += textRow("total", totalOf(input), input.realIo, "");
  if (input.realIo) {
    text +=
        "  commands/s counts every command issued, failed ones too; succeeded/s and MB/s only those that "
        "succeeded\n";
  }
  text += latencyLines(input);
  text += rampLines(input);
  text += driveLines(input);
  text += divisionLines(input);
  text += steadyStateLines(input);
  if (input.trace != nullptr) text += traceText(*input.trace);
  return text;
}

std::vector<std::string> rateWarnings(const SummaryInput& input) {
  std::vector<std::string> warnings;
  const std::vector<DriveResult>& drives = input.run->drives;
  for (std::size_t i = 0; i < ownDrives(input) && input.rateIops != 0; ++i) {
    const DriveResult& drive = drives[i];
    const Lateness& late = drive.io.lateness;
    if (!drive.threadStarted || rateKept(late, input.rateIops)) continue;
    warnings.push_back("warning: drive " + std::to_string(i + 1) + " did not keep its rate of " +
                       std::to_string(input.rateIops) +
                       "/s: " + format("%.1f", perSecond(drive.issued, drive.seconds)) +
                       "/s reached, its commands started " + format("%.3f", meanLateMs(late)) +
                       " ms late on average and the last " + format("%.3f", milliseconds(late.lastNs)) +
                       " ms late; its percentiles are those of a lower rate: give a lower --rate-iops (or a deeper "
                       "--iodepth, if its thread was not the limit)");
  }
  return warnings;
}

std::string summaryJson(const SummaryInput& input) {
  const TestsRun& run = *input.run;
  const bool replay = input.trace != nullptr;
  const bool stopped = run.stopLevel > 0 && run.threadFailure.empty();
  std::string text = "{\n  \"mode\": " + jsonString(input.mode) +
                     ",\n  \"exitStatus\": " + std::to_string(input.exitStatus) +
                     ",\n  \"errorsDiscarded\": " + (input.errorsDiscarded ? "true" : "false") +
                     ",\n  \"interrupted\": " + (stopped ? "true" : "false");
  if (stopped) {
    text += ",\n  \"interruptedBy\": " + jsonString(stopName(firstStop(run))) +
            ",\n  \"aborted\": " + (run.stopLevel >= 2 ? "true" : "false");
    // Said only when another request aborted the tests than the one that cut them short.
    if (run.stopLevel >= 2 && run.signal != firstStop(run)) {
      text += ",\n  \"abortedBy\": " + jsonString(stopName(run.signal));
    }
  }
  if (!input.failures.empty()) {
    text += ",\n  \"failures\": [";
    for (std::size_t i = 0; i < input.failures.size(); ++i)
      text += (i == 0 ? "" : ", ") + jsonString(input.failures[i]);
    text += "]";
  }
  if (!input.version.empty()) text += ",\n  \"version\": " + jsonString(input.version);
  if (!input.startTime.empty()) text += ",\n  \"startTime\": " + jsonString(input.startTime);
  if (input.seeded) text += ",\n  \"seed\": " + std::to_string(input.seed);
  if (!input.targets.empty()) {
    text += ",\n  \"targets\": [";
    for (std::size_t i = 0; i < input.targets.size(); ++i) text += (i == 0 ? "" : ", ") + jsonString(input.targets[i]);
    text += "]";
  }
  if (!input.workload.empty()) {
    text += ",\n  \"workload\": {";
    for (std::size_t i = 0; i < input.workload.size(); ++i) {
      text += (i == 0 ? "" : ", ") + jsonString(input.workload[i].first) + ": " + input.workload[i].second;
    }
    text += "}";
  }
  if (replay) text += ",\n  \"trace\": " + traceJson(*input.trace);
  if (!input.drivesTable.empty()) {
    text += ",\n  \"drivesTable\": " + jsonString(input.drivesTable) +
            ",\n  \"drivesTableJson\": " + jsonString(input.drivesTableJson);
  }
  if (!input.drivesPage.empty()) text += ",\n  \"drivesPage\": " + jsonString(input.drivesPage);
  text += ",\n  \"drives\": [";
  for (std::size_t i = 0; i < run.drives.size(); ++i) {
    const DriveOutcome& outcome = (*input.outcomes)[i];
    text += std::string(i == 0 ? "\n" : ",\n") + "    {\"drive\": " + std::to_string(i + 1) + ", " +
            jsonRow(rowOf(run.drives[i], input.errorsDiscarded), input.realIo, replay) +
            driveJson(input, run.drives[i]) + latencyJson(input, i) + steadyStateJson(input, run.drives[i]);
    if (!input.targets.empty()) {
      text += ", \"target\": " + jsonString(input.targets[input.targets.size() == 1 ? 0 : i % input.targets.size()]);
    }
    text += ", \"report\": " + jsonString(reportState(input, i));
    if (outcome.reportWritten || outcome.commandsFailed) {
      text += ", \"dataFile\": " + jsonString(outcome.files.dataFile);
      if (!outcome.files.plotFile.empty()) text += ", \"plotFile\": " + jsonString(outcome.files.plotFile);
      if (!outcome.files.reportPage.empty()) text += ", \"reportPage\": " + jsonString(outcome.files.reportPage);
    }
    if (i < input.qos.size() && !input.qos[i].empty()) text += ", \"qos\": " + input.qos[i];
    if (i < input.timeline.size() && !input.timeline[i].empty()) text += ", \"timeline\": " + input.timeline[i];
    if (!outcome.problem.empty()) text += ", \"problem\": " + jsonString(outcome.problem);
    text += "}";
  }
  text += "\n  ],\n  \"total\": {" + jsonRow(totalOf(input), input.realIo, replay) +
          (replay ? ", \"drivesReplayCommandsPerSecond\": " : ", \"drivesCommandsPerSecond\": ") +
          format("%.1f", drivesRate(input)) + "}\n}\n";
  return text;
}

namespace {

bool isJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Past the string that starts at `at` (its opening quote); npos when it is cut.
std::size_t pastString(const std::string& text, std::size_t at) {
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return std::string::npos;
}

// Past the value that starts at `at`: a string, or anything up to the comma or closing bracket
// that ends it at its own depth; npos when it is cut.
std::size_t pastValue(const std::string& text, std::size_t at) {
  int depth = 0;
  for (std::size_t i = at; i < text.size();) {
    const char c = text[i];
    if (c == '"') {
      i = pastString(text, i);
      if (i == std::string::npos) return i;
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') {
      if (depth == 0) return i;
      --depth;
    }
    if (c == ',' && depth == 0) return i;
    ++i;
  }
  return depth == 0 ? text.size() : std::string::npos;
}

}  // namespace

std::string jsonMember(const std::string& object, const std::string& key) {
  std::size_t at = 0;
  const auto skipBlanks = [&] {
    while (at < object.size() && isJsonBlank(object[at])) ++at;
  };
  skipBlanks();
  if (at == object.size() || object[at] != '{') return "";
  ++at;
  for (;;) {
    skipBlanks();
    if (at == object.size() || object[at] != '"') return "";
    const std::size_t keyEnd = pastString(object, at);
    if (keyEnd == std::string::npos) return "";
    const std::string name = object.substr(at + 1, keyEnd - at - 2);
    at = keyEnd;
    skipBlanks();
    if (at == object.size() || object[at] != ':') return "";
    ++at;
    skipBlanks();
    const std::size_t valueEnd = pastValue(object, at);
    if (valueEnd == std::string::npos) return "";
    if (name == key) {
      std::size_t end = valueEnd;
      while (end > at && isJsonBlank(object[end - 1])) --end;
      return object.substr(at, end - at);
    }
    at = valueEnd;
    if (at == object.size() || object[at] != ',') return "";
    ++at;
  }
}

}  // namespace sim
