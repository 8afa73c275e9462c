#include "sim/png/png.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scoped_env.h"
#include "file_text.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// The names in a folder, sorted.
std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A stand-in gnuplot in `folder` whose shell `body` has the path of "set output '...'" in $out.
void writeFakeGnuplot(const fs::path& folder, const std::string& body) {
  fs::create_directories(folder);
  std::ofstream(folder / "gnuplot", std::ios::binary)
      << "#!/bin/sh\nPATH=/usr/bin:/bin\nout=$(printf '%s' \"$2\" | sed -n \"s/.*set output '\\(.*\\)'$/\\1/p\")\n"
      << body << "\n";
  fs::permissions(folder / "gnuplot", fs::perms::owner_all);
}

const std::string kSignature("\x89PNG\r\n\x1a\n", 8);
// The chunk every PNG ends with, and the stand-in's printf of it.
const std::string kEnd("\0\0\0\0IEND\xae\x42\x60\x82", 12);
const std::string kEndPrintf = "\\000\\000\\000\\000IEND\\256B`\\202";

TEST(PngRender, TheDrawingTakesThePngsPlaceOnlyOnceGnuplotHasDrawnItWhole) {
  struct Case {
    std::string name;
    std::string gnuplot;  // the stand-in's shell
    bool earlier;         // an earlier PNG is there
    std::string error;    // after "gnuplot did not draw PNG from PLOT: "; empty: drawn
  };
  const Case cases[] = {
      {"drawn over an earlier one", "printf '\\211PNG\\r\\n\\032\\nnew" + kEndPrintf + "' > \"$out\"", true, ""},
      {"drawn where none was", "printf '\\211PNG\\r\\n\\032\\nnew" + kEndPrintf + "' > \"$out\"", false, ""},
      {"failed partway", "printf '\\211PNG' > \"$out\"; echo 'fake: out of memory' >&2; exit 1", true,
       "fake: out of memory"},
      {"failed partway where none was", "printf '\\211PNG' > \"$out\"; echo 'fake: out of memory' >&2; exit 1", false,
       "fake: out of memory"},
      {"ended well having drawn nothing", "exit 0", true, "it said nothing (exit status 0)"},
      {"killed while drawing", "printf '\\211PNG' > \"$out\"; kill -9 $$", true,
       "it said nothing (killed by a signal)"},
      // As gnuplot does on a full disk: its writes failed unseen, and it ends well.
      {"ended well with its drawing cut short", "printf '\\211PNG\\r\\n\\032\\ncut' > \"$out\"", true,
       "it ended well, but its drawing {png}.part holds 11 bytes that end before a PNG ends (cut short by a full disk?); "
       "check that the folder's file system has space"},
      {"ended well with its drawing cut short where none was", "printf '\\211PNG\\r\\n\\032\\ncut' > \"$out\"", false,
       "it ended well, but its drawing {png}.part holds 11 bytes that end before a PNG ends (cut short by a full disk?); "
       "check that the folder's file system has space"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = makeScratchDir("trelvane-png-test");
    writeFakeGnuplot(dir / "bin", c.gnuplot);
    const ScopedEnv path("PATH", (dir / "bin").string());
    const std::string plot = (dir / "h.plt").string();
    std::ofstream(plot) << "reset\n";
    const std::string png = (dir / "h.png").string();
    if (c.earlier) std::ofstream(png, std::ios::binary) << kSignature << "earlier";

    const std::string error = sim::renderPng(plot, png);
    if (c.error.empty()) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(fileText(png), kSignature + "new" + kEnd);
    } else {
      std::string said = c.error;
      if (const std::size_t at = said.find("{png}"); at != std::string::npos) said.replace(at, 5, png);
      EXPECT_EQ(error, "gnuplot did not draw " + png + " from " + plot + ": " + said);
      EXPECT_EQ(fs::exists(png), c.earlier);
      if (c.earlier) {
        EXPECT_EQ(fileText(png), kSignature + "earlier");
      }
    }
    // Nothing drawn halfway is left beside it.
    EXPECT_EQ(namesIn(dir), (c.error.empty() || c.earlier ? std::vector<std::string>{"bin", "h.plt", "h.png"}
                                                          : std::vector<std::string>{"bin", "h.plt"}));
    fs::remove_all(dir);
  }
}

TEST(PngRender, ANameBesideThePngThatIsTakenIsLeftToItsOwner) {
  const fs::path dir = makeScratchDir("trelvane-png-test");
  writeFakeGnuplot(dir / "bin", "printf '\\211PNG\\r\\n\\032\\n%s\\n" + kEndPrintf + "' \"$out\" > \"$out\"");
  const ScopedEnv path("PATH", (dir / "bin").string());
  const std::string plot = (dir / "h.plt").string();
  std::ofstream(plot) << "reset\n";
  const std::string png = (dir / "h.png").string();
  std::ofstream(png + ".part") << "not ours\n";

  EXPECT_EQ(sim::renderPng(plot, png), "");
  EXPECT_EQ(fileText(png), kSignature + png + ".part1\n" + kEnd);
  EXPECT_EQ(fileText(png + ".part"), "not ours\n");
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"bin", "h.plt", "h.png", "h.png.part"}));
  fs::remove_all(dir);
}

// Only a regular file or a new name takes a drawing: a FIFO, a device or a folder at the PNG's
// name is left as it is, and a symbolic link is drawn through, the file it names replaced.
TEST(PngRender, WhatIsNoRegularFileIsNeverReplacedAndALinkIsDrawnThrough) {
  const fs::path dir = makeScratchDir("trelvane-png-test");
  writeFakeGnuplot(dir / "bin", "printf '\\211PNG\\r\\n\\032\\nnew" + kEndPrintf + "' > \"$out\"");
  const ScopedEnv path("PATH", (dir / "bin").string());
  const std::string plot = (dir / "h.plt").string();
  std::ofstream(plot) << "reset\n";
  ASSERT_EQ(mkfifo((dir / "fifo.png").c_str(), 0600), 0);
  fs::create_directories(dir / "folder.png");
  struct Case {
    std::string png;
    std::string kind;
  };
  for (const Case& c : {Case{(dir / "fifo.png").string(), "a FIFO"}, Case{(dir / "folder.png").string(), "a folder"},
                        Case{"/dev/null", "a device"}}) {
    SCOPED_TRACE(c.png);
    EXPECT_EQ(sim::renderPng(plot, c.png), "cannot draw " + c.png + ": it is " + c.kind +
                                               ", not a file, and is left "
                                               "as it is; give --png a file name");
    EXPECT_FALSE(sim::removeEarlierPng(c.png));
  }
  EXPECT_TRUE(fs::is_fifo(dir / "fifo.png"));
  EXPECT_TRUE(fs::is_directory(dir / "folder.png"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  std::ofstream(dir / "drawn.png", std::ios::binary) << kSignature << "earlier";
  fs::create_symlink(dir / "drawn.png", dir / "link.png");
  EXPECT_EQ(sim::renderPng(plot, (dir / "link.png").string()), "");
  EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
  EXPECT_EQ(fileText(dir / "drawn.png"), kSignature + "new" + kEnd);
  EXPECT_EQ(namesIn(dir),
            (std::vector<std::string>{"bin", "drawn.png", "fifo.png", "folder.png", "h.plt", "link.png"}));
  fs::remove_all(dir);
}

// A link whose file is yet to be made is drawn through too: the drawing becomes the file it names.
TEST(PngRender, ADanglingLinkIsDrawnThroughAndStays) {
  const fs::path dir = makeScratchDir("trelvane-png-test");
  writeFakeGnuplot(dir / "bin", "printf '\\211PNG\\r\\n\\032\\nnew" + kEndPrintf + "' > \"$out\"");
  const ScopedEnv path("PATH", (dir / "bin").string());
  const std::string plot = (dir / "h.plt").string();
  std::ofstream(plot) << "reset\n";
  fs::create_directories(dir / "pngs");
  fs::create_symlink("pngs/../pngs/drawn.png", dir / "link.png");
  EXPECT_EQ(sim::renderPng(plot, (dir / "link.png").string()), "");
  EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
  EXPECT_EQ(fs::read_symlink(dir / "link.png"), "pngs/../pngs/drawn.png");
  EXPECT_EQ(fileText(dir / "pngs" / "drawn.png"), kSignature + "new" + kEnd);
  EXPECT_EQ(namesIn(dir / "pngs"), std::vector<std::string>{"drawn.png"});
  fs::remove_all(dir);
}

TEST(PngRender, AnEarlierPngIsRemovedAndAnyOtherFileKept) {
  const fs::path dir = makeScratchDir("trelvane-png-test");
  struct Case {
    std::string name;
    std::string text;
    bool removed;
  };
  const Case cases[] = {
      {"a.png", kSignature + "earlier", true},
      {"b.png", "notes\n", false},
      {"c.png", kSignature.substr(0, 7), false},
      {"missing.png", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.name != "missing.png") std::ofstream(dir / c.name, std::ios::binary) << c.text;
    EXPECT_EQ(sim::removeEarlierPng((dir / c.name).string()), c.removed);
    EXPECT_EQ(fs::exists(dir / c.name), !c.removed && c.name != "missing.png");
  }
  fs::remove_all(dir);
}

TEST(PngRender, HandsGnuplotThePathsAsDataNeverAsCommands) {
  struct Case {
    std::string plot;
    std::string png;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"/o/h.plt", "/o/h.png", {"gnuplot", "-e", "set terminal png size 1000,640; set output '/o/h.png'", "/o/h.plt"}},
      // A quote is doubled inside gnuplot's single quotes, where nothing else is special.
      {"/o/h.plt",
       "/o/x'; system('rm -rf ~'); '.png",
       {"gnuplot", "-e", "set terminal png size 1000,640; set output '/o/x''; system(''rm -rf ~''); ''.png'",
        "/o/h.plt"}},
      {"/o/a b\\c.plt",
       "/o/a b\\c.png",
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
