#include "sim/os/system_error_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The system's messages leave places for what the failed call was about; none is left unfilled.
TEST(SystemErrorText, EveryInsertOfTheSystemsWordsNamesTheSubject) {
  struct Case {
    const char* text;
    const char* filled;
  };
  const Case cases[] = {
      {"Bad EXE format for %1", "Bad EXE format for C:\\a.dll"},
      {"%1 is not a valid Win32 application", "C:\\a.dll is not a valid Win32 application"},
      {"Insert %2 into drive %1", "Insert C:\\a.dll into drive C:\\a.dll"},
      {"%1!s! failed, %12 too", "C:\\a.dll failed, C:\\a.dll too"},
      {"Access is denied", "Access is denied"},
      {"100% sure, %0 and % alone", "100% sure, %0 and % alone"},
      {"%", "%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(sim::withInsertsFilled(c.text, "C:\\a.dll"), c.filled);
  }
}

#if defined(_WIN32)
TEST(SystemErrorText, AModuleThatIsNoProgramIsNamed) {
  const std::string text = sim::systemErrorText(193, "C:\\o\\a.dll");  // ERROR_BAD_EXE_FORMAT
  EXPECT_EQ(text.find('%'), std::string::npos) << text;
  EXPECT_NE(text.find("C:\\o\\a.dll"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 11), "(error 193)") << text;
}
#endif

}  // namespace
