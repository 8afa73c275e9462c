// Whether a file system takes a path as a file's name: the whole path, and each name of it, within
// the lengths it allows.
#include "rules/name_length.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using rules::PlatformStyle;

TEST(NameLength, SaysWhichPartIsTooLongAndTheLimit) {
  struct Case {
    const char* name;
    std::string path;
    std::size_t mostPath;
    PlatformStyle style;
    std::string problem;
  };
  const std::string name255(255, 'n');
  const std::string name256(256, 'n');
  const std::string path260 = "/" + std::string(100, 'p') + "/" + std::string(158, 'p');
  const Case cases[] = {
      {"names and path within", "/d/" + name255, 4095, PlatformStyle::Posix, ""},
      {"a name one too long", "/d/" + name256 + "/h", 4095, PlatformStyle::Posix,
       "its name " + name256 + " is 256 bytes, longer than the 255 that the file system allows for a name"},
      {"the path at the limit", path260, 260, PlatformStyle::Posix, ""},
      {"the path one too long", path260, 259, PlatformStyle::Posix,
       "it is 260 bytes long as a full path, longer than the 259 that the system allows for a path"},
      // Only Windows takes "\\" for a separator: on POSIX it is part of the name.
      {"names apart by backslashes", "C:\\" + name255 + "\\" + name255, 4095, PlatformStyle::Windows, ""},
      {"one name on POSIX", "d\\" + name255, 4095, PlatformStyle::Posix,
       "its name d\\" + name255 + " is 257 bytes, longer than the 255 that the file system allows for a name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rules::nameLengthProblem(c.path, c.mostPath, 255, c.style), c.problem);
  }
}

}  // namespace
