#include "sim/real_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "sim/commands.h"

namespace {

namespace fs = std::filesystem;

// A target cut short under a running test: every read past its end is a failed command with a
// non-zero status, counted, and the first one named.
TEST(RealIo, AShortReadIsAFailedCommandThatIsCounted) {
  std::string pattern = (fs::temp_directory_path() / "trelvane-io-test.XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string path = pattern + "/t.bin";
  std::ofstream(path, std::ios::binary) << std::string(1u << 20, 'x');
  std::string error, notes;
  sim::SimOptions options;
  options.readPercent = 100;
  options.opsPerDrive = 50;
  const auto target = sim::Target::open({path, 1u << 20, 4096, false, false}, error, notes);
  ASSERT_NE(target, nullptr) << error;
  const auto source = sim::realIoCommands(options, *target, 0);
  ASSERT_NE(source, nullptr);
  sim::Command command{};
  ASSERT_EQ(source->next(&command, 1), 1u);
  EXPECT_EQ(command.status, 0u);
  ASSERT_EQ(truncate(path.c_str(), 0), 0);
  std::uint64_t failed = 0;
  while (source->next(&command, 1) == 1) failed += command.status == EIO ? 1 : 0;
  EXPECT_EQ(failed, 49u);
  const sim::IoTally tally = source->tally();
  EXPECT_EQ(tally.failed, 49u);
  EXPECT_EQ(tally.bytes, 4096u);
  EXPECT_EQ(tally.firstFailedOp, 2u);
  EXPECT_TRUE(tally.firstShort);
  fs::remove_all(pattern);
}

}  // namespace
