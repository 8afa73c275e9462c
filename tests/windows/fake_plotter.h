// A scratch folder for one test, holding the stand-in wgnuplot.exe at "Q tools\Include" (a
// folder with a blank, as under "C:\Program Files"), and the record the stand-in writes.
//
// The start does not wait for the plotter, so a check of what it did must not race it: every
// process this one starts inherits the write end of a pipe that the folder holds, and the checks
// first wait for the read end to break, which it does once the last of them has ended.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "support/scoped_env.h"

class FakePlotterFolder {
 public:
  explicit FakePlotterFolder(const std::string& name)
      : root(std::filesystem::temp_directory_path() / (name + " " + std::to_string(GetCurrentProcessId()))),
        tools(root / "Q tools"),
        program(tools / "Include" / "wgnuplot.exe"),
        record(root / "started.txt"),
        recordVariable_("FAKE_WGNUPLOT_RECORD", record.string()) {
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(tools / "Include");
    std::filesystem::copy_file(FAKE_PLOTTER_PATH, program);
    watchStarts();
  }
  ~FakePlotterFolder() {
    waitForStartedProcesses();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  FakePlotterFolder(const FakePlotterFolder&) = delete;
  FakePlotterFolder& operator=(const FakePlotterFolder&) = delete;

  // The stand-in's command line and then its arguments, once every plotter started so far has
  // ended; nothing if none ran.
  std::vector<std::string> recorded() {
    waitForStartedProcesses();
    std::ifstream file(record, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }

  // Whether a plotter ran, once every plotter started so far has ended.
  bool plotterRan() {
    waitForStartedProcesses();
    return std::filesystem::exists(record);
  }

  const std::filesystem::path root;
  const std::filesystem::path tools;
  const std::filesystem::path program;
  const std::filesystem::path record;

 private:
  // A new pipe whose write end the next processes started with inheritance inherit.
  void watchStarts() {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!CreatePipe(&watch_, &inherited_, &inheritable, 0)) {
      watch_ = inherited_ = nullptr;
      return;
    }
    SetHandleInformation(watch_, HANDLE_FLAG_INHERIT, 0);
  }

  void waitForStartedProcesses() {
    if (watch_ == nullptr) return;
    CloseHandle(inherited_);
    char byte = 0;
    DWORD got = 0;
    while (ReadFile(watch_, &byte, 1, &got, nullptr)) {
    }
    CloseHandle(watch_);
    watch_ = inherited_ = nullptr;
    watchStarts();
  }

  ScopedEnv recordVariable_;
  HANDLE watch_ = nullptr;      // read end: broken once no started process holds the write end
  HANDLE inherited_ = nullptr;  // write end, inherited by every process started while the folder lives
};
