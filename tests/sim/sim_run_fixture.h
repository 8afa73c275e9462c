// A fixture that runs trelvane-sim's core as its main does, in a scratch folder of the test's own,
// with what the run wrote to standard output and standard error.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_text.h"
#include "sim/command_line/command_line.h"
#include "sim/run.h"
#include "support/data_file_counts.h"
#include "support/scratch_dir.h"
#include "support/scratch_file.h"

namespace fs = std::filesystem;

inline std::string readAll(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, got);
  std::fclose(file);
  return text;
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) result.push_back(line);
  return result;
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The "timeline" object of a QoS JSON file's text, the file's last member, as the file holds it;
// empty when it has none.
inline std::string timelineOfQos(const std::string& qos) {
  const std::string key = "\"timeline\": ";
  const std::size_t at = qos.find(key);
  const std::size_t end = qos.find_last_of('}');
  if (at == std::string::npos || end == std::string::npos || end < at + key.size()) return "";
  return qos.substr(at + key.size(), end - at - key.size());
}

// The commands a data file counts, every line's columns added up.
inline std::uint64_t countedIn(const std::string& dataFile) {
  std::uint64_t total = 0;
  for (const std::string& line : lines(fileText(dataFile))) total += countsOf(line);
  return total;
}

// A trace of `commands` reads of 300 us.
inline std::string readsOf(std::size_t commands, unsigned latencyNs = 300000) {
  std::string trace;
  for (std::size_t i = 0; i < commands; ++i) trace += "r," + std::to_string(latencyNs) + "\n";
  return trace;
}

struct Ran {
  int exitCode;
  std::string out;
  std::string err;
};

class SimRun : public ::testing::Test {
 protected:
  void SetUp() override { dir = makeScratchDir("trelvane-sim-test"); }
  void TearDown() override { fs::remove_all(dir); }

  std::string path(const std::string& name) const { return (dir / name).string(); }
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }

  Ran run(std::vector<std::string> arguments, const char* agent = HISTOGRAM_MODULE_PATH,
          const sim::RunEnvironment& environment = {}) const {
    arguments.insert(arguments.begin(), {"--agent", agent});
    const sim::ParsedCommandLine parsed = sim::parseCommandLine(arguments);
    EXPECT_EQ(parsed.error, "");
    std::FILE* out = scratchFile();
    std::FILE* err = scratchFile();
    const int exitCode = sim::runSimulation(parsed.options, out, err, environment).exitCode;
    return {exitCode, readAll(out), readAll(err)};
  }

  fs::path dir;
};
