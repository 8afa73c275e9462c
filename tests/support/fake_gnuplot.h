// A scratch folder of this process holding a stand-in gnuplot at "Q tools/Include/gnuplot" (under a folder with a
// blank): a shell script that writes down the path it was started as, its arguments and what its
// standard input is, then exits. POSIX only.
//
// The start does not wait for the plotter, so a check of what it did must not race it: every
// process this one starts inherits the write end of a pipe that the folder holds, and the checks
// first wait for end-of-file on the read end, which comes once the last of them has ended. A
// plotter still starting can then neither be missed nor be waited for on a guess.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "support/scoped_env.h"

class FakeGnuplotFolder {
 public:
  explicit FakeGnuplotFolder(const std::string& name)
      : root(std::filesystem::temp_directory_path() / (name + " " + std::to_string(getpid()))),
        tools(root / "Q tools"),
        program(tools / "Include" / "gnuplot"),
        record(root / "started.txt"),
        recordVariable_("FAKE_GNUPLOT_RECORD", record.string()) {
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(tools / "Include");
    writeProgram(
        program,
        "#!/bin/sh\n"
        "PATH=/usr/bin:/bin\n"  // the tests change the program search
        // With a gate set, the stand-in waits for the test to open it before it records.
        "if [ -n \"$FAKE_GNUPLOT_GATE\" ]; then\n"
        "  i=0\n"
        "  while [ ! -e \"$FAKE_GNUPLOT_GATE\" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done\n"
        "fi\n"
        "{\n"
        "  printf '%s\\n' \"$0\"\n"
        "  for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done\n"
        "  readlink /proc/$$/fd/0\n"
        "  if [ -n \"$FAKE_GNUPLOT_GATE\" ] && [ ! -e \"$FAKE_GNUPLOT_GATE\" ]; then echo 'gate never opened'; fi\n"
        "} > \"$FAKE_GNUPLOT_RECORD.$$\"\n"
        "mv \"$FAKE_GNUPLOT_RECORD.$$\" \"$FAKE_GNUPLOT_RECORD\"\n");
    watchStarts();
  }
  ~FakeGnuplotFolder() {
    waitForStartedProcesses();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  FakeGnuplotFolder(const FakeGnuplotFolder&) = delete;
  FakeGnuplotFolder& operator=(const FakeGnuplotFolder&) = delete;

  static void writeProgram(const std::filesystem::path& path, const std::string& text, bool executable = true) {
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), executable ? 0755 : 0644);
  }

  // The stand-in's lines once every plotter started so far has ended; nothing if none ran.
  std::vector<std::string> recorded() {
    waitForStartedProcesses();
    return lines(record);
  }

  // Whether a plotter ran, once every plotter started so far has ended.
  bool plotterRan() {
    waitForStartedProcesses();
    return std::filesystem::exists(record);
  }

  static std::vector<std::string> lines(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> result;
    for (std::string line; std::getline(file, line);) result.push_back(line);
    return result;
  }

  const std::filesystem::path root;
  const std::filesystem::path tools;
  const std::filesystem::path program;
  const std::filesystem::path record;

 private:
  // A new pipe whose write end the next processes started inherit.
  void watchStarts() {
    int ends[2] = {-1, -1};
    if (pipe(ends) != 0) return;
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    watch_ = ends[0];
    inherited_ = ends[1];
  }

  void waitForStartedProcesses() {
    if (watch_ < 0) return;
    close(inherited_);
    char byte = 0;
    for (;;) {
      const ssize_t got = read(watch_, &byte, 1);
      if (got == 0 || (got < 0 && errno != EINTR)) break;
    }
    close(watch_);
    watch_ = inherited_ = -1;
    watchStarts();
  }

  ScopedEnv recordVariable_;
  int watch_ = -1;      // read end: end-of-file once no started process holds the write end
  int inherited_ = -1;  // write end, inherited by every process started while the folder lives
};
