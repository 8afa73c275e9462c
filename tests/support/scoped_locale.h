// The process's locale, every category, set to one with a comma as its decimal sign for one scope,
// as a host does that calls setlocale(LC_ALL, "") on a German machine; the locale before is put back
// at the end.
#pragma once

#include <clocale>
#include <cstdio>
#include <string>

class ScopedCommaLocale {
 public:
  ScopedCommaLocale() : before_(std::setlocale(LC_ALL, nullptr)) {
#if defined(_WIN32)
    const char* const names[] = {"German_Germany.1252", "de-DE"};
#else
    const char* const names[] = {"de_DE.UTF-8", "de_DE.utf8"};
#endif
    for (const char* name : names) {
      if (std::setlocale(LC_ALL, name) != nullptr) {
        name_ = name;
        break;
      }
    }
  }
  ~ScopedCommaLocale() { std::setlocale(LC_ALL, before_.c_str()); }
  ScopedCommaLocale(const ScopedCommaLocale&) = delete;
  ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

  // Empty when the locale is set and the C library's own formatting writes a comma in it; else what
  // is wrong, for the test to fail on (a test that cannot set it proves nothing).
  std::string problem() const {
    if (name_ == nullptr) {
      return "no comma-decimal locale could be set (on Linux: run scripts/install-deps, which makes de_DE.UTF-8)";
    }
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 0.5);
    if (std::string(text) != "0,5") return std::string("the locale ") + name_ + " formats 0.5 as " + text;
    return {};
  }

 private:
  std::string before_;
  const char* name_ = nullptr;
};
