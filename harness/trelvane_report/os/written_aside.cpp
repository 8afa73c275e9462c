/*
 * Writes through a partial file in the target's own folder, so that the last step is a rename
 * within one folder, which replaces an earlier file. Failures come back as words for the user and
 * not as exceptions from the file calls, which all take an error_code. removeEarlier does the
 * clearing away alone, for runs that write nothing.
 */
#include "written_aside.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "trelvane_report/inputs/shown_path.h"
#include "trelvane_report/os/process_id.h"

namespace trelvane_report {

namespace fs = std::filesystem;

std::string writeAside(const std::string& path, const std::string& text) {
  const fs::path target = fs::u8path(path);
  const fs::path partial = fs::u8path(path + "." + std::to_string(processId()) + ".partial");
  bool written = false;
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (out) {
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      // Closing flushes what is still buffered, so a full disk may show only here: fail() is read
      // after it.
      out.close();
      written = !out.fail();
    }
  }
  std::error_code error;
  if (written) {
    fs::rename(partial, target, error);
    if (!error) return "";
  }
  // The outcome is ignored: the partial file may never have been created.
  fs::remove(partial, error);
  std::string what = "Could not write " + shownPath(path) + " (" +
                     (written ? "the rename failed" : "the write failed") +
                     "): check that its folder exists and can be written, and that the disk has room";
  std::error_code kind;
  if (fs::is_regular_file(target, kind)) {
    std::error_code removal;
    what += fs::remove(target, removal) ? "; an earlier file of that name is removed"
                                        : "; the file of that name is an earlier run's, which could not be removed";
  }
  return what;
}

std::string removeEarlier(const std::vector<std::string>& paths) {
  std::string removed;
  std::string kept;
  for (const std::string& path : paths) {
    std::error_code error;
    // Missing names, folders and failed lookups go in neither list.
    if (!fs::is_regular_file(fs::u8path(path), error)) continue;
    std::string& list = fs::remove(fs::u8path(path), error) ? removed : kept;
    list += (list.empty() ? "" : ", ") + shownPath(path);
  }
  std::string words;
  if (!removed.empty()) words += "; an earlier run's " + removed + " removed";
  if (!kept.empty()) words += "; " + kept + " an earlier run's, which could not be removed";
  return words;
}

}  // namespace trelvane_report
