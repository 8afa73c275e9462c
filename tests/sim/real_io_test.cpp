// Real reads and writes on a file on the disk: where they go, what they write, how many are in
// flight, and how a timed run ends. Nothing here asserts how fast any of it is.
#include "sim/command_sources/real_io.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "file_text.h"
#include "sim/command_line/command_line.h"
#include "sim/os/fresh_blocks.h"
#include "sim/os/io_queue.h"
#include "sim/run.h"
#include "sim_run_fixture.h"
#include "support/data_file_counts.h"
#include "support/loaded_module.h"
#include "support/scratch_dir.h"
#include "support/scratch_file.h"

namespace {

// Whether any 8-byte word of `bytes` (at a multiple of 8) is there twice.
bool repeatsAWord(const std::string& bytes) {
  std::vector<std::uint64_t> words(bytes.size() / 8);
  std::memcpy(words.data(), bytes.data(), words.size() * 8);
  std::sort(words.begin(), words.end());
  return std::adjacent_find(words.begin(), words.end()) != words.end();
}

#if !defined(_WIN32)
// What gzip -9 makes of `bytes` (Debian always has gzip), in bytes.
std::size_t gzippedSize(const fs::path& scratch, const std::string& bytes) {
  const fs::path input = scratch / "to-compress.bin";
  std::ofstream(input, std::ios::binary) << bytes;
  std::FILE* const pipe = popen(("gzip -9 -c < '" + input.string() + "'").c_str(), "r");
  if (pipe == nullptr) return 0;
  std::size_t size = 0;
  char chunk[65536];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) size += got;
  return pclose(pipe) == 0 ? size : 0;
}
#endif

// Ends a run that outlives its time as a second Ctrl-C would, so that a test whose run does not
// end fails rather than hangs.
class Watchdog {
 public:
  Watchdog(sim::Interrupts& interrupts, std::chrono::seconds limit)
      : thread_([this, &interrupts, limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!ended_.wait_for(lock, limit, [this] { return done_; })) {
            interrupts.signal = 15;
            interrupts.count = 2;
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread thread_;
};

// --iodepth above 1 needs a system that gives io_uring (or a completion port): where it is refused
// (a container's seccomp filter, say), the cases that need it are left out, and a test of nothing
// else is skipped, saying why.
std::string ioQueuesRefused() {
  std::string refused;
  return sim::ioQueueAvailable(8, refused) ? std::string() : refused;
}

#define SKIP_WITHOUT_IO_QUEUES()                   \
  do {                                             \
    const std::string refused = ioQueuesRefused(); \
    if (!refused.empty()) GTEST_SKIP() << refused; \
  } while (false)

class RealIo : public ::testing::Test {
 protected:
  // Removed after the target is closed: Windows keeps an open file's folder.
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  // A target larger than the region, every byte `mark`, so that a write anywhere shows.
  std::string markedTarget(const std::string& name, std::size_t size, char mark) const {
    std::ofstream(path(name), std::ios::binary) << std::string(size, mark);
    return path(name);
  }
  Ran run(std::vector<std::string> arguments, const char* agent = HISTOGRAM_MODULE_PATH) const {
    arguments.insert(arguments.begin(), {"--agent", agent});
    const sim::ParsedCommandLine parsed = sim::parseCommandLine(arguments);
    EXPECT_EQ(parsed.error, "");
    sim::Interrupts interrupts;
    sim::RunEnvironment environment;
    environment.interrupts = &interrupts;
    std::FILE* out = scratchFile();
    std::FILE* err = scratchFile();
    int exitCode;
    {
      const Watchdog watchdog(interrupts, std::chrono::seconds(300));
      exitCode = sim::runSimulation(parsed.options, out, err, environment).exitCode;
    }
    return {exitCode, readAll(out), readAll(err)};
  }

  const fs::path dir = makeScratchDir("trelvane-io-test");
};

// Every offset, at random or in turn, is a whole block inside the region; in turn they start
// again after the region's last whole block.
TEST_F(RealIo, BlockOffsetsFollowThePattern) {
  struct Case {
    sim::AccessPattern pattern;
    std::uint64_t region;
    std::vector<std::uint64_t> offsets;  // the first ones, in turn
  };
  const Case cases[] = {
      {sim::AccessPattern::Sequential, 5 * 4096, {0, 4096, 8192, 12288, 16384, 0, 4096}},
      {sim::AccessPattern::Sequential, 10000, {0, 4096, 0, 4096, 0}},  // the part block is never used
      {sim::AccessPattern::Sequential, 4096, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.region);
    sim::BlockOffsets offsets(c.pattern, c.region, 4096);
    sim::Random random(1);
    std::vector<std::uint64_t> got;
    for (std::size_t i = 0; i < c.offsets.size(); ++i) got.push_back(offsets.next(random));
    EXPECT_EQ(got, c.offsets);
  }
  // At random: aligned, inside the region's whole blocks, and each of them reached.
  sim::BlockOffsets offsets(sim::AccessPattern::Random, 8 * 4096 + 100, 4096);
  sim::Random random(7);
  std::vector<unsigned> hits(8, 0);
  for (int i = 0; i < 2000; ++i) {
    const std::uint64_t offset = offsets.next(random);
    ASSERT_EQ(offset % 4096, 0u);
    ASSERT_LT(offset, 8u * 4096);
    ++hits[offset / 4096];
  }
  EXPECT_EQ(std::count(hits.begin(), hits.end(), 0u), 0) << "a block never reached";
}

// No word of a stream of fresh data is ever repeated, in one block or across blocks; each drive's
// stream is its own.
TEST_F(RealIo, FreshBlocksNeverRepeatAWord) {
  sim::FreshBlocks data(sim::writtenDataKey(1, 0));
  std::string blocks(256 * 4096, '\0');
  for (std::size_t at = 0; at < blocks.size(); at += 4096)
    data.fill(reinterpret_cast<unsigned char*>(&blocks[at]), 4096);
  EXPECT_NE(blocks.substr(0, 4096), blocks.substr(4096, 4096));
  EXPECT_FALSE(repeatsAWord(blocks));
  // A size that is not a multiple of 8 is filled whole and nothing past it.
  std::string odd(13, '\x5A');
  data.fill(reinterpret_cast<unsigned char*>(&odd[0]), 11);
  EXPECT_EQ(odd.substr(11), "\x5A\x5A");
  EXPECT_NE(sim::writtenDataKey(1, 0), sim::writtenDataKey(1, 1));
  EXPECT_NE(sim::writtenDataKey(1, 0), sim::writtenDataKey(2, 0));
#if !defined(_WIN32)
  EXPECT_GE(gzippedSize(dir, blocks), blocks.size() * 99 / 100);
#endif
}

// A target cut short under a running test: every read past its end is a failed command with a
// non-zero status, counted, and the first one named.
TEST_F(RealIo, AShortReadIsAFailedCommandThatIsCounted) {
  const std::string target = markedTarget("t.bin", 1u << 20, 'x');
  std::string error, notes;
  sim::SimOptions options;
  options.readPercent = 100;
  options.opsPerDrive = 50;
  {
    const auto opened = sim::Target::open({target, 1u << 20, 4096, false, false}, error, notes);
    ASSERT_NE(opened, nullptr) << error;
    const auto source = sim::realIoCommands(options, *opened, 0, error);
    ASSERT_NE(source, nullptr) << error;
    sim::Command command{};
    ASSERT_EQ(source->next(&command, 1), 1u);
    EXPECT_EQ(command.status, 0u);
    fs::resize_file(target, 0);
    std::uint64_t failed = 0;
    while (source->next(&command, 1) == 1) failed += command.status == sim::shortTransferStatus() ? 1 : 0;
    EXPECT_EQ(failed, 49u);
    const sim::IoTally tally = source->tally();
    EXPECT_EQ(tally.failed, 49u);
    EXPECT_EQ(tally.bytes, 4096u);
    EXPECT_EQ(tally.firstFailedOp, 2u);
    EXPECT_TRUE(tally.firstShort);
  }
}

// With --iodepth N the queue holds N commands whenever it hands some over (fewer only once
// fewer are left), and each one it was given comes back once.
TEST_F(RealIo, AQueueKeepsItsDepthInFlightAndHandsOverEveryCommandOnce) {
  SKIP_WITHOUT_IO_QUEUES();
  const std::string target = markedTarget("t.bin", 1u << 20, 'q');
  std::string error, notes;
  const auto opened = sim::Target::open({target, 1u << 20, 4096, true, false}, error, notes);
  ASSERT_NE(opened, nullptr) << error;
  for (const unsigned depth : {2u, 8u, 32u}) {
    SCOPED_TRACE(depth);
    sim::SimOptions options;
    options.ioDepth = depth;
    options.opsPerDrive = 1000;
    const auto source = sim::realIoCommands(options, *opened, 0, error);
    ASSERT_NE(source, nullptr) << error;
    std::vector<sim::Command> batch(256);
    const std::size_t first = source->next(batch.data(), batch.size());
    ASSERT_GE(first, 1u);
    ASSERT_LE(first, depth);
    // Asked to issue no more, it has exactly its depth left to hand over.
    ASSERT_TRUE(source->stopIssuing());
    std::size_t drained = 0;
    for (std::size_t n; (n = source->next(batch.data(), batch.size())) > 0;) {
      drained += n;
      for (std::size_t k = 0; k < n; ++k) EXPECT_EQ(batch[k].status, 0u);
    }
    EXPECT_EQ(drained, depth);
    EXPECT_EQ(source->tally().bytes, (first + depth) * 4096u);
    EXPECT_EQ(source->tally().failed, 0u);
  }
  // Fewer commands than the depth: those, and no more.
  sim::SimOptions options;
  options.ioDepth = 8;
  options.opsPerDrive = 3;
  const auto source = sim::realIoCommands(options, *opened, 0, error);
  ASSERT_NE(source, nullptr) << error;
  std::vector<sim::Command> batch(256);
  std::size_t total = 0;
  for (std::size_t n; (n = source->next(batch.data(), batch.size())) > 0;) total += n;
  EXPECT_EQ(total, 3u);
  EXPECT_FALSE(source->stopIssuing());
}

// A queued read past the end moves nothing: a failed command, counted and named as the
// synchronous one is.
// A queue's completions are taken by the slot each names: one of the ring library's own (the
// timeout its timed wait adds on kernels before 5.11, tagged all ones), or of a slot not in
// flight, is passed over and frees nothing, so it can neither index past the slots nor count a
// transfer twice.
TEST(QueueSlots, TakeOnlyTheCompletionsOfSlotsInFlight) {
  struct Case {
    const char* name;
    std::uint64_t tag;
    int result;
    bool taken;
    sim::Transfer done;
  };
  const Case cases[] = {
      {"a read of 4096 bytes in slot 2", 2, 4096, true, {false, 0, 4096}},
      {"a failure of slot 0", 0, -5, true, {true, 5, 0}},
      {"the library's own timeout", ~std::uint64_t{0}, -62, false, {}},
      {"a slot past the depth", 4, 512, false, {}},
      {"a slot not in flight", 3, 512, false, {}},
      {"slot 2 seen twice", 2, 4096, false, {}},
  };
  sim::IoQueue::Slots slots(4);
  for (const unsigned slot : {0u, 1u, 2u}) slots.busy[slot] = true;
  slots.inFlight = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::QueuedTransfer done{99, {}};
    const unsigned before = slots.inFlight;
    ASSERT_EQ(slots.take(c.tag, c.result, done), c.taken);
    EXPECT_EQ(slots.inFlight, c.taken ? before - 1 : before);
    if (!c.taken) continue;
    EXPECT_EQ(done.slot, c.tag);
    EXPECT_FALSE(slots.busy[done.slot]);
    EXPECT_EQ(done.done.failed, c.done.failed);
    EXPECT_EQ(done.done.error, c.done.error);
    EXPECT_EQ(done.done.bytes, c.done.bytes);
  }
  EXPECT_TRUE(slots.busy[1]);
}

TEST_F(RealIo, AQueuedReadPastTheEndIsAFailedCommandThatIsCounted) {
  SKIP_WITHOUT_IO_QUEUES();
  const std::string target = markedTarget("t.bin", 1u << 20, 'x');
  std::string error, notes;
  const auto opened = sim::Target::open({target, 1u << 20, 4096, false, false}, error, notes);
  ASSERT_NE(opened, nullptr) << error;
  sim::SimOptions options;
  options.readPercent = 100;
  options.opsPerDrive = 50;
  options.ioDepth = 4;
  const auto source = sim::realIoCommands(options, *opened, 0, error);
  ASSERT_NE(source, nullptr) << error;
  fs::resize_file(target, 0);
  std::vector<sim::Command> batch(8);
  std::uint64_t commands = 0, failed = 0;
  for (std::size_t n; (n = source->next(batch.data(), batch.size())) > 0;) {
    commands += n;
    for (std::size_t k = 0; k < n; ++k) failed += batch[k].status == sim::shortTransferStatus() ? 1 : 0;
  }
  EXPECT_EQ(commands, 50u);
  EXPECT_EQ(failed, 50u);
  const sim::IoTally tally = source->tally();
  EXPECT_EQ(tally.failed, 50u);
  EXPECT_EQ(tally.bytes, 0u);
  EXPECT_EQ(tally.firstFailedOp, 1u);
  EXPECT_TRUE(tally.firstShort);
}

// Whatever the depth, the agent counts every command that trelvane-sim issued past the warm-up,
// on every drive, and both say so.
TEST_F(RealIo, TheAgentCountsWhatEachDepthIssued) {
  const bool queues = ioQueuesRefused().empty();
  for (const char* depth : {"1", "4", "32"}) {
    SCOPED_TRACE(depth);
    if (std::string(depth) != "1" && !queues) continue;
    const std::string base = path(std::string("h") + depth);
    // Failed commands are counted too, so the count holds whatever the device does.
    const Ran ran = run({"--target", path("target.bin"), "--region", "8M", "--ops", "3000", "--drives", "2",
                         "--iodepth", depth, "--set", "Datafile Path=" + base + ".dat", "--set",
                         "Sampling Resolution=1", "--set", "Discard Errors=false", "--summary-json", base + ".json"});
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    const std::string summary = fileText(base + ".json");
    for (const std::string& drive : {std::string(base), base + "-drive2"}) {
      SCOPED_TRACE(drive);
      EXPECT_EQ(countedIn(drive + ".dat"), 2900u);
      EXPECT_TRUE(contains(fileText(drive + ".qos.json"), "\"all\": {\"count\": 2900, "))
          << fileText(drive + ".qos.json");
    }
    for (const char* drive : {"1", "2"}) {
      const std::string entry =
          std::string("{\"drive\": ") + drive + ", \"issued\": 3000, \"warmUp\": 100, \"counted\": 2900, \"errors\": ";
      EXPECT_TRUE(contains(summary, entry)) << entry << "\n" << summary;
    }
    EXPECT_TRUE(contains(summary, "\"bytes\": 12288000, ")) << summary;
    // The summary says how the commands were made, as a script that compares runs needs it.
    const std::string workload = std::string("\"workload\": {\"blockSize\": 4096, \"regionBytes\": 8388608, ") +
                                 "\"readPercent\": 70, \"pattern\": \"random\", \"iodepth\": " + depth +
                                 ", \"opsPerDrive\": 3000}";
    EXPECT_TRUE(contains(summary, workload)) << workload << "\n" << summary;
    const std::string line =
        std::string("  blockSize 4096, regionBytes 8388608, readPercent 70, pattern random, iodepth ") + depth +
        ", opsPerDrive 3000\n";
    EXPECT_TRUE(contains(ran.err, line)) << line << "\n" << ran.err;
  }
}

// At every depth and in both patterns, each drive's commands reach the agent numbered one after
// the other, each with its status, and no write lands outside the region (one at a time at
// random is CallingOrder's case).
TEST_F(RealIo, CommandsStayInsideTheRegionAtEveryDepthAndPattern) {
  const bool queues = ioQueuesRefused().empty();
  const LoadedModule recorder(RECORDING_AGENT_PATH);
  ASSERT_TRUE(recorder.loaded()) << RECORDING_AGENT_PATH;
  const auto take = recorder.symbol<const char* (*)()>("takeRecordedCalls");
  ASSERT_NE(take, nullptr);
  struct Case {
    const char* depth;
    const char* pattern;
  };
  for (const Case c : {Case{"8", "random"}, Case{"8", "sequential"}, Case{"1", "sequential"}}) {
    SCOPED_TRACE(std::string(c.depth) + " " + c.pattern);
    if (std::string(c.depth) != "1" && !queues) continue;
    const std::string target = markedTarget(std::string("t") + c.depth + c.pattern + ".bin", 3u << 20, '\xAB');
    take();
    const Ran ran = run({"--target", target, "--region", "1M", "--block-size", "4k", "--ops", "600", "--read-percent",
                         "50", "--drives", "2", "--seed", "3", "--iodepth", c.depth, "--pattern", c.pattern},
                        RECORDING_AGENT_PATH);
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    const std::string after = fileText(target);
    ASSERT_EQ(after.size(), 3u << 20);
    EXPECT_EQ(after.find_first_not_of('\xAB', 1u << 20), std::string::npos) << "written past the region";
    EXPECT_NE(after.find_first_not_of('\xAB'), std::string::npos) << "no write reached the file";

    const std::vector<std::string> recorded = lines(take());
    for (unsigned d = 0; d < 2; ++d) {
      SCOPED_TRACE(d);
      std::vector<std::string> drive;
      const std::string mark = "complete drive " + std::to_string(d) + " ";
      for (const std::string& call : recorded) {
        if (call.rfind(mark, 0) == 0) drive.push_back(call);
      }
      ASSERT_EQ(drive.size(), 600u);
      unsigned reads = 0;
      for (unsigned op = 1; op <= 600; ++op) {
        unsigned drv = 0, tag = 0, status = 9, isRead = 9;
        unsigned long long count = 0, ticks = 0;
        ASSERT_EQ(std::sscanf(drive[op - 1].c_str(), "complete drive %u op %llu ticks %llu tag %u status %u read %u",
                              &drv, &count, &ticks, &tag, &status, &isRead),
                  6)
            << drive[op - 1];
        EXPECT_EQ(count, op);
        EXPECT_EQ(tag, op);
        EXPECT_EQ(status, 0u) << drive[op - 1];
        reads += isRead;
      }
      EXPECT_GT(reads, 200u);
      EXPECT_LT(reads, 400u);
    }
  }
}

// Written in turn, the region's blocks are each written once before any is written again: a run
// of as many writes as the region has blocks, and a few more, leaves no block as it was, however
// many are in flight. And what it wrote is fresh data: no word twice, nothing that compresses.
TEST_F(RealIo, ASequentialRunWritesEveryBlockInTurnWithFreshData) {
  const bool queues = ioQueuesRefused().empty();
  for (const char* depth : {"1", "16"}) {
    SCOPED_TRACE(depth);
    if (std::string(depth) != "1" && !queues) continue;
    const std::string target = markedTarget(std::string("t") + depth + ".bin", 3u << 20, '\xAB');
    const Ran ran = run({"--target", target, "--region", "1M", "--block-size", "4k", "--ops", "266", "--read-percent",
                         "0", "--pattern", "sequential", "--iodepth", depth, "--set",
                         "Datafile Path=" + path(std::string("h") + depth + ".dat")});
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    const std::string after = fileText(target);
    ASSERT_EQ(after.size(), 3u << 20);
    EXPECT_EQ(after.find_first_not_of('\xAB', 1u << 20), std::string::npos) << "written past the region";
    const std::string region = after.substr(0, 1u << 20);
    for (std::size_t block = 0; block < 256; ++block) {
      const std::string written = region.substr(block * 4096, 4096);
      ASSERT_NE(written.find_first_not_of('\xAB'), std::string::npos) << "block " << block << " was not written";
      if (block > 0) {
        ASSERT_NE(written, region.substr((block - 1) * 4096, 4096)) << "block " << block << " repeats the one before";
      }
    }
    EXPECT_FALSE(repeatsAWord(region));
#if !defined(_WIN32)
    EXPECT_GE(gzippedSize(dir, region), region.size() * 99 / 100);
#endif
  }
}

// A target that the run makes (or fills) holds fresh data too, for its reads to read.
TEST_F(RealIo, ATargetMadeForTheRunHoldsDataThatDoesNotCompress) {
  const std::string target = path("new.bin");
  const Ran ran = run({"--target", target, "--region", "1M", "--read-percent", "100", "--ops", "200", "--set",
                       "Datafile Path=" + path("h.dat")});
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_TRUE(contains(ran.err, "created the target " + target + " (1048576 bytes)\n")) << ran.err;
  const std::string made = fileText(target);
  ASSERT_EQ(made.size(), 1u << 20);
  EXPECT_FALSE(repeatsAWord(made));
#if !defined(_WIN32)
  EXPECT_GE(gzippedSize(dir, made), made.size() * 99 / 100);
#endif
}

// --runtime ends each drive's test, with a report of what it did; --ops ends it sooner when
// it is given too.
TEST_F(RealIo, ARuntimeEndsEachDrivesTestWithItsReport) {
  const bool queues = ioQueuesRefused().empty();
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::uint64_t issued;  // when --ops decides; 0: the time does
    const char* workload;  // the summary's record of how the commands were made
  };
  const Case cases[] = {
      {"sync",
       {"--target", path("t.bin"), "--region", "1M", "--runtime", "0.2", "--drives", "2"},
       0,
       "{\"blockSize\": 4096, \"regionBytes\": 1048576, \"readPercent\": 70, \"pattern\": \"random\", \"iodepth\": 1, "
       "\"runtimeSeconds\": 0.200}"},
      {"queued",
       {"--target", path("t.bin"), "--region", "1M", "--runtime", "0.2", "--iodepth", "8", "--pattern", "sequential"},
       0,
       "{\"blockSize\": 4096, \"regionBytes\": 1048576, \"readPercent\": 70, \"pattern\": \"sequential\", "
       "\"iodepth\": 8, \"runtimeSeconds\": 0.200}"},
      {"synthetic",
       {"--synthetic", "--runtime", "0.2", "--drives", "2"},
       0,
       "{\"readPercent\": 70, \"seed\": 1, \"runtimeSeconds\": 0.200}"},
      {"ops first",
       {"--synthetic", "--runtime", "100000", "--ops", "500"},
       500,
       "{\"readPercent\": 70, \"seed\": 1, \"opsPerDrive\": 500, \"runtimeSeconds\": 100000.000}"},
      {"queued ops first",
       {"--target", path("t.bin"), "--region", "1M", "--runtime", "100000", "--ops", "300", "--iodepth", "8"},
       300,
       "{\"blockSize\": 4096, \"regionBytes\": 1048576, \"readPercent\": 70, \"pattern\": \"random\", \"iodepth\": 8, "
       "\"opsPerDrive\": 300, \"runtimeSeconds\": 100000.000}"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = path("r" + std::to_string(index++));
    std::vector<std::string> arguments = c.arguments;
    if (std::find(arguments.begin(), arguments.end(), "--iodepth") != arguments.end() && !queues) continue;
    for (const std::string& more :
         {std::string("--set"), "Datafile Path=" + base + ".dat", std::string("--set"),
          std::string("Discard Errors=false"), std::string("--summary-json"), base + ".json"}) {
      arguments.push_back(more);
    }
    const Ran ran = run(arguments);
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    const std::string summary = fileText(base + ".json");
    EXPECT_TRUE(contains(summary, std::string("\"workload\": ") + c.workload + ",")) << summary;
    const bool twoDrives = std::find(arguments.begin(), arguments.end(), "--drives") != arguments.end();
    for (unsigned drive = 0; drive < (twoDrives ? 2u : 1u); ++drive) {
      SCOPED_TRACE(drive);
      const std::string data = drive == 0 ? base + ".dat" : base + "-drive2.dat";
      EXPECT_TRUE(contains(ran.err, "[INFO] Histogram Output Logged To: " + data + "\n")) << ran.err;
      const std::string entry = "{\"drive\": " + std::to_string(drive + 1) + ", \"issued\": ";
      const std::size_t at = summary.find(entry);
      ASSERT_NE(at, std::string::npos) << summary;
      const std::uint64_t issued = std::stoull(summary.substr(at + entry.size()));
      if (c.issued != 0) {
        EXPECT_EQ(issued, c.issued);
      } else {
        EXPECT_GT(issued, 100u);  // past the warm-up, however slow the machine
      }
      EXPECT_EQ(countedIn(data), issued - 100);
    }
  }
}

#if !defined(_WIN32)
// A system that refuses io_uring (here a seccomp filter, as some containers have) is named with
// the option that needs it, before any test and before the target is made.
TEST_F(RealIo, ASystemThatRefusesIoUringIsNamedWithTheOption) {
#if defined(__x86_64__) && defined(__NR_io_uring_setup)
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_io_uring_setup, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  const std::string target = path("t.bin");
  const std::string err = path("err.txt");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(errFile, STDERR_FILENO);
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
      _exit(126);
    }
    execl(SIM_PROGRAM_PATH, SIM_PROGRAM_PATH, "--agent", HISTOGRAM_MODULE_PATH, "--target", target.c_str(), "--iodepth",
          "4", "--set", ("Datafile Path=" + path("h.dat")).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 126) GTEST_SKIP() << "this system gives no seccomp filter";
  EXPECT_EQ(WEXITSTATUS(status), 2) << fileText(err);
  EXPECT_EQ(fileText(err),
            "trelvane-sim: --iodepth 4 uses io_uring, which this system refuses (Function not implemented); io_uring "
            "needs Linux 5.6 or later, not disabled by the sysctl kernel.io_uring_disabled nor refused by a seccomp "
            "filter (as some containers have); give --iodepth 1 for one pread/pwrite at a time\n");
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::exists(path("h.dat")));
#else
  GTEST_SKIP() << "the filter here is written for x86-64";
#endif
}
#endif

}  // namespace
