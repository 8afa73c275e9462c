/*
 * Replaces a file by way of a second one in the same folder. Links are resolved first, a fresh
 * name is claimed, the text is written and measured there, and only a complete copy is moved over
 * the old file. Failures travel as words, with an empty string for success, so the first one
 * reaches the end of the function, where cleanup and the message are handled once.
 */
#include "sim/outcome/summary_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "sim/os/gnuplot_process.h"
#include "sim/os/path_kind.h"

namespace sim {

namespace {

#if defined(_WIN32)
constexpr bool kTextModeAddsCarriageReturns = true;
#else
constexpr bool kTextModeAddsCarriageReturns = false;
#endif

// A new file beside `path`, or empty with `error` set.
std::string newFileBeside(const std::string& path, std::string& error) {
  // Tries 100 names: ".part", then ".part1" to ".part99". Creating the file is what claims the
  // name.
  for (unsigned n = 0; n < 100; ++n) {
    const std::string name = path + ".part" + (n == 0 ? std::string() : std::to_string(n));
    bool taken = false;
    if (createNewFile(name, taken, error)) return name;
    // Failed for a reason other than a clash, so another number would not help; `error` already
    // holds the reason.
    if (!taken) return "";
  }
  error = "the names " + path + ".part to " + path +
          ".part99 beside it are all taken; remove those that earlier runs "
          "left";
  return "";
}

// Writes `text` to the new file `aside`: empty, or the system's words for what failed.
std::string writeAside(const std::string& aside, const std::string& text) {
  // Cleared so that a failure that sets no errno is reported as EIO below, not as some older
  // error.
  errno = 0;
  std::FILE* file = std::fopen(aside.c_str(), "w");
  if (file == nullptr) return std::strerror(errno);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
  std::string failed = written ? "" : std::strerror(errno != 0 ? errno : EIO);
  // Closed even after a failed write, but the first failure's words are kept.
  if (std::fclose(file) != 0 && failed.empty()) failed = std::strerror(errno != 0 ? errno : EIO);
  if (!failed.empty()) return failed;
  // With carriage returns added, "a\nb\n" is 4 characters in memory and 6 bytes on disk.
  const std::size_t expected =
      text.size() +
      (kTextModeAddsCarriageReturns ? static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) : 0);
  std::error_code sizeError;
  const std::uintmax_t size = std::filesystem::file_size(aside, sizeError);
  if (sizeError) return sizeError.message();
  if (size != expected) {
    return "it holds " + std::to_string(size) + " bytes of the " + std::to_string(expected) + " written";
  }
  return "";
}

}  // namespace

bool writeSummaryFile(const std::string& named, const std::string& text, std::string& error) {
  // Through a symbolic link to the file it names; the link stays.
  const std::string path = throughLinks(named);
  std::string why;
  const std::string aside = newFileBeside(path, why);
  std::string failed = aside.empty() ? "cannot make a file beside it to write into: " + why : writeAside(aside, text);
  if (failed.empty()) {
    if (const std::string notMoved = replaceFile(aside, path); !notMoved.empty()) {
      failed = "cannot put " + aside + " in its place: " + notMoved;
    }
  }
  if (failed.empty()) return true;
  if (!aside.empty()) std::remove(aside.c_str());
  // Only a regular file is removed: a device or folder named here stays.
  const bool removed = pathKind(path) == PathKind::Regular && std::remove(path.c_str()) == 0;
  error = "cannot write the summary " + named + ": " + failed +
          (removed ? "; the earlier summary there was removed" : "") +
          "; check that its folder exists and is writable and its file system has space";
  return false;
}

}  // namespace sim
