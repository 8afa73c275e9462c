// gnuplot.exe started the Windows way: one command line that the program's run-time splits back
// into the arguments, found by the program search on PATH. A stand-in gnuplot.exe writes down
// what it got.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/png/png.h"
#include "sim/os/quiet_plotter.h"
#include "file_text.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(PngRender, HandsGnuplotExeEachArgumentWhole) {
  const fs::path dir = makeScratchDir("trelvane-png-test");
  const sim::ScopedEnvironment path("PATH", FAKE_PNG_GNUPLOT_DIR);
  struct Case {
    const char* folder;
    const char* png;
  };
  const Case cases[] = {
      {"plain", "h.png"},
      {"with space", "a b.png"},
      {"it's", "x'; system('cmd'); '.png"},
      {"back\\\\slashes", "\\\\b.png"},
      {"dots.in.it", ".png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const fs::path folder = dir / c.folder;
    fs::create_directories(folder);
    const std::string plot = (folder / "h.plt").string();
    std::ofstream(plot) << "reset\n";
    const std::string png = (folder / c.png).string();
    ASSERT_EQ(sim::renderPng(plot, png), "");
    EXPECT_EQ(fileText(png), std::string("\x89PNG\r\n\x1a\n\0\0\0\0IEND\xae\x42\x60\x82", 20));
    // gnuplot draws into a file beside the PNG, which then takes the PNG's place.
    std::string error;
    const std::vector<std::string> arguments = sim::pngRenderArguments(plot, png + ".part", error);
    std::string expected;
    for (std::size_t i = 1; i < arguments.size(); ++i) expected += arguments[i] + "\n";
    EXPECT_EQ(fileText(plot + ".args"), expected);
    EXPECT_FALSE(fs::exists(png + ".part"));
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

TEST(PngRender, AFailedDrawingLeavesThePngAsItWasAndNothingBesideIt) {
  const fs::path dir = makeScratchDir("trelvane-png-test");
  const sim::ScopedEnvironment path("PATH", FAKE_PNG_GNUPLOT_DIR);
  const std::string missing = (dir / "missing.plt").string();
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier);
    const std::string png = (dir / "m.png").string();
    if (earlier) std::ofstream(png, std::ios::binary) << "earlier";
    // What gnuplot said comes back in the message.
    EXPECT_EQ(sim::renderPng(missing, png),
              "gnuplot did not draw " + png + " from " + missing + ": Cannot load input from '" + missing + "'");
    EXPECT_EQ(fs::exists(png), earlier);
    if (earlier) {
      EXPECT_EQ(fileText(png), "earlier");
    }
    EXPECT_FALSE(fs::exists(png + ".part"));
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

TEST(PngRender, SaysSoWhenNoGnuplotIsOnPath) {
  const fs::path dir = makeScratchDir("trelvane-png-test");
  const sim::ScopedEnvironment path("PATH", (dir / "no-such-folder").string());
  const std::string error = sim::renderPng((dir / "h.plt").string(), (dir / "h.png").string());
  EXPECT_EQ(error.rfind("cannot run gnuplot to draw " + (dir / "h.png").string() +
                            ": neither gnuplot.exe nor wgnuplot.exe is on PATH",
                        0),
            0u)
      << error;
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
