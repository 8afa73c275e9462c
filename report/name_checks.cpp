/*
 * Judges the names of a drive's files before they are written, and answers with the first bad
 * one's finished error message or an empty string. Both checks walk rules::kDriveFileKind and read
 * each path through the row's member pointer, so the table's order decides which file is reported.
 * lengthProblem measures a name and cannotOpen words the refusal for both checks.
 */
#include "name_checks.h"

#include <string>

#include "platform/file_replace.h"
#include "platform/name_limits.h"
#include "report/message_text.h"
#include "report/text_file.h"
#include "rules/name_length.h"
#include "rules/windows_names.h"

namespace histogram {

namespace {

// Why the file system cannot take `path`; empty when it can.
std::string lengthProblem(const std::string& path, PlatformStyle style) {
  const platform::NameLimits limits = platform::nameLimitsFor(path);
  return rules::nameLengthProblem(limits.fullPath, limits.mostPathBytes, limits.mostNameBytes, style);
}

std::string cannotOpen(const char* what, const std::string& path, const std::string& why, const char* advice) {
  return withControlsShown("Histogram: Could not open " + std::string(what) + " for writing: " + path + ": " + why +
                           "; set \"Datafile Path\" to " + advice);
}

}  // namespace

std::string reservedNameProblem(const DriveFiles& files, PlatformStyle style) {
  if (style != PlatformStyle::Windows) return "";
  for (const rules::DriveFileKind& kind : rules::kDriveFileKind) {
    const std::string& path = files.*kind.path;
    if (rules::namesAWindowsDevice(path)) {
      return cannotOpen(kind.what, path, "Windows reserves that name for a device, not a file", "another file name");
    }
  }
  return "";
}

std::string tooLongNameProblem(const DriveFiles& files, PlatformStyle style) {
  for (const rules::DriveFileKind& kind : rules::kDriveFileKind) {
    // Told apart by its member pointer, not its text: another file whose path equals the data
    // file's is still measured.
    if (kind.path == &DriveFiles::data) continue;
    const std::string& path = files.*kind.path;
    if (const std::string tooLong = lengthProblem(path, style); !tooLong.empty()) {
      return cannotOpen(kind.what, path, tooLong, "a shorter path");
    }
    if (!kind.writtenAside) continue;
    // A path that fits can still fail by its temporary name. The message then names the path as
    // set, with the temporary name in its reason.
    const std::string aside = asideName(path, platform::processNumber());
    if (const std::string tooLong = lengthProblem(aside, style); !tooLong.empty()) {
      return cannotOpen(kind.what, path, "it is written first as " + aside + ", and " + tooLong, "a shorter path");
    }
  }
  return "";
}

}  // namespace histogram
