// A scratch folder for one test, holding the stand-in wgnuplot.exe at "Q tools\Include" (a
// folder with a blank, as under "C:\Program Files"), and the record the stand-in writes.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/scoped_env.h"

class FakePlotterFolder {
 public:
  explicit FakePlotterFolder(const std::string& name)
      : root(std::filesystem::temp_directory_path() / name),
        tools(root / "Q tools"),
        program(tools / "Include" / "wgnuplot.exe"),
        record(root / "started.txt"),
        recordVariable_("FAKE_WGNUPLOT_RECORD", record.string()) {
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(tools / "Include");
    std::filesystem::copy_file(FAKE_PLOTTER_PATH, program);
  }
  ~FakePlotterFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  FakePlotterFolder(const FakePlotterFolder&) = delete;
  FakePlotterFolder& operator=(const FakePlotterFolder&) = delete;

  // The stand-in's command line and then its arguments, once it has run (the start does not wait
  // for it); nothing if it never ran.
  std::vector<std::string> recorded() const {
    for (int attempt = 0; attempt < 1000 && !std::filesystem::exists(record); ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream file(record, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }

  const std::filesystem::path root;
  const std::filesystem::path tools;
  const std::filesystem::path program;
  const std::filesystem::path record;

 private:
  ScopedEnv recordVariable_;
};
