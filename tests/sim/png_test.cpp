#include "sim/png.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(PngRender, HandsGnuplotThePathsAsDataNeverAsCommands) {
  struct Case {
    std::string plot;
    std::string png;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"/o/h.plt", "/o/h.png", {"gnuplot", "-e", "set terminal png size 1000,640; set output '/o/h.png'", "/o/h.plt"}},
      // A quote is doubled inside gnuplot's single quotes, where nothing else is special.
      {"/o/h.plt", "/o/x'; system('rm -rf ~'); '.png",
       {"gnuplot", "-e", "set terminal png size 1000,640; set output '/o/x''; system(''rm -rf ~''); ''.png'",
        "/o/h.plt"}},
      {"/o/a b\\c.plt", "/o/a b\\c.png",
       {"gnuplot", "-e", "set terminal png size 1000,640; set output '/o/a b\\c.png'", "/o/a b\\c.plt"}},
      // A leading "-" would be an option to gnuplot.
      {"-h.plt", "h.png", {"gnuplot", "-e", "set terminal png size 1000,640; set output 'h.png'", "./-h.plt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.png);
    std::string error;
    EXPECT_EQ(sim::pngRenderArguments(c.plot, c.png, error), c.arguments);
    EXPECT_EQ(error, "");
  }
  std::string error;
  EXPECT_TRUE(sim::pngRenderArguments("/o/h.plt", "/o/h.png\nsystem('id')", error).empty());
  EXPECT_EQ(error, "the PNG path holds a control character (a line break, say); give --png a plain file name");
}

TEST(PngRender, DrawsAPlotFileWhoseNamesHoldQuotes) {
  if (std::system("command -v gnuplot >/dev/null 2>&1") != 0) GTEST_SKIP() << "gnuplot is not installed";
  std::string pattern = (fs::temp_directory_path() / "trelvane-png-test.XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  std::ofstream(dir / "it's.dat") << "0.100  5\n0.200  3\n";
  std::ofstream(dir / "h.plt") << "reset\nplot '" << (dir / "it''s.dat").string() << "' using 1:2 with impulses\n";
  const std::string png = (dir / "a'b.png").string();

  EXPECT_EQ(sim::renderPng((dir / "h.plt").string(), png), "");
  std::ifstream file(png, std::ios::binary);
  char signature[8] = {};
  file.read(signature, sizeof signature);
  EXPECT_EQ(std::string(signature, 8), std::string("\x89PNG\r\n\x1a\n", 8));

  const std::string error = sim::renderPng((dir / "missing.plt").string(), (dir / "m.png").string());
  EXPECT_EQ(error.rfind("gnuplot did not draw " + (dir / "m.png").string() + " from ", 0), 0u) << error;
  EXPECT_NE(error.find("Cannot load input from"), std::string::npos) << error;  // gnuplot's own words

  // Without gnuplot an old PNG stays: nothing was drawn to take its place.
  const char* const search = std::getenv("PATH");
  const std::string saved = search != nullptr ? search : "";
  setenv("PATH", (dir / "no-such-folder").c_str(), 1);
  const std::string missing = sim::renderPng((dir / "h.plt").string(), png);
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(missing.rfind("cannot run gnuplot to draw " + png + ": it is not on PATH; install it", 0), 0u) << missing;
  EXPECT_TRUE(fs::exists(png));
  fs::remove_all(dir);
}

}  // namespace
