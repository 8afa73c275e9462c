#include "sim/command_sources/real_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// A target cut short under a running test: every read past its end is a failed command with a
// non-zero status, counted, and the first one named.
TEST(RealIo, AShortReadIsAFailedCommandThatIsCounted) {
  // Removed after the target is closed: Windows keeps an open file's folder.
  struct Scratch {
    const fs::path dir = makeScratchDir("trelvane-io-test");
    ~Scratch() {
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    }
  } scratch;
  const std::string path = (scratch.dir / "t.bin").string();
  std::ofstream(path, std::ios::binary) << std::string(1u << 20, 'x');
  std::string error, notes;
  sim::SimOptions options;
  options.readPercent = 100;
  options.opsPerDrive = 50;
  const auto target = sim::Target::open({path, 1u << 20, 4096, false, false}, error, notes);
  ASSERT_NE(target, nullptr) << error;
  const auto source = sim::realIoCommands(options, *target, 0, error);
  ASSERT_NE(source, nullptr) << error;
  sim::Command command{};
  ASSERT_EQ(source->next(&command, 1), 1u);
  EXPECT_EQ(command.status, 0u);
  fs::resize_file(path, 0);
  std::uint64_t failed = 0;
  while (source->next(&command, 1) == 1) failed += command.status == sim::shortTransferStatus() ? 1 : 0;
  EXPECT_EQ(failed, 49u);
  const sim::IoTally tally = source->tally();
  EXPECT_EQ(tally.failed, 49u);
  EXPECT_EQ(tally.bytes, 4096u);
  EXPECT_EQ(tally.firstFailedOp, 2u);
  EXPECT_TRUE(tally.firstShort);
}

}  // namespace
