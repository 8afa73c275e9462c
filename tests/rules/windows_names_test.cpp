// How Windows reads names: the file a spelling opens, and the device names in all their
// spellings.
#include "rules/windows_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WindowsResolvedPath, DropsEachNamesTrailingBlanksAndDots) {
  struct Case {
    const char* path;
    const char* resolved;
  };
  const Case cases[] = {
      {"C:\\o\\h.plt ", "C:\\o\\h.plt"},
      {"C:\\o. \\h.dat.. ", "C:\\o\\h.dat"},
      {"..\\o\\.\\h.dat", "..\\o\\.\\h.dat"},
      {"C:/o ./h", "C:/o/h"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(rules::windowsResolvedPath(c.path), c.resolved);
  }
}

// Windows reserves some names for devices, whatever their case and extension, with a ":" after
// them or a drive letter before: a file named so is the device.
TEST(WindowsDeviceNames, AreKnownHoweverTheyAreSpelled) {
  struct Case {
    const char* path;
    bool device;
  };
  const Case cases[] = {
      // The names, in any case, with any extension.
      {"NUL", true},
      {"nul.dat", true},
      {"nul.txt", true},
      {"sub\\NUL", true},
      {"sub/aux", true},
      {"C:/runs/aux.dat", true},
      {"COM1", true},
      {"com9.txt", true},
      {"LPT3.dat.old", true},
      {"LPT9.png", true},
      {"con", true},
      {"prn.", true},
      {"con. ", true},
      {"NUL .dat", true},
      {"C:\\o\\Com1 .log", true},
      {"COM\xB9.dat", true},
      {"com\xB9.dat", true},
      {"lpt\xC2\xB2", true},
      {"COM\xC2\xB2", true},
      {"CONIN$", true},
      {"C:\\t\\conout$", true},
      {"C:\\o\\conout$.png", true},
      {"Conin$.dat", true},
      {"CONOUT$ .txt", true},
      // A ":" after the name, with or without text or an extension after it.
      {"C:\\o\\COM1:", true},
      {"COM1:", true},
      {"lpt1:.dat", true},
      {"NUL:", true},
      {"nul:x", true},
      {"sub\\Aux :", true},
      {"C:\\o\\con:h.dat", true},
      // After a drive letter.
      {"C:NUL", true},
      {"D:com1.dat", true},
      {"z:Lpt2", true},
      // Ordinary names.
      {"COM0", false},
      {"lpt0.dat", false},
      {"lpt0.png", false},
      {"nul-drive2.dat", false},
      {"NULL.dat", false},
      {"null", false},
      {"COM10", false},
      {"COM", false},
      {"LPT", false},
      {"console.dat", false},
      {"console.txt", false},
      {"NUL\\h.dat", false},
      {"nul\\h.dat", false},
      {"h.nul", false},
      {"CONIN", false},
      {"CONOUT", false},
      {"CONOUT$$", false},
      {"conin$$", false},
      {"conin$x", false},
      {"", false},
      {"C:", false},
      {"h:nul", true},    // drive H's folder: the device still
      {"hh:nul", false},  // a file's stream, no drive letter
      {"sub\\C:NUL", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(rules::namesAWindowsDevice(c.path), c.device);
  }
}

}  // namespace
