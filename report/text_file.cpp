#include "text_file.h"

#include <string_view>

#include "platform/file_open.h"
#include "platform/file_replace.h"
#include "report/message_text.h"
#include "report/model/text_format.h"

namespace histogram {

namespace {

enum class Written { Whole, NotOpened, NotWhole };

// Opens `path` for writing in text mode, lets `fill` write to it, and flushes and closes it. A name
// that holds what the agent never writes to is not opened, and `refused` says what it holds.
Written fillFile(const std::string& path, const std::function<void(std::FILE*)>& fill, platform::FileKind& refused) {
  const platform::OpenedFile opened = platform::openForWriting(path);
  refused = opened.refused;
  std::FILE* file = opened.file;
  if (file == nullptr) return Written::NotOpened;
  try {
    fill(file);
  } catch (...) {
    std::fclose(file);
    throw;
  }
  bool written = std::ferror(file) == 0;
  written = std::fflush(file) == 0 && written;
  written = std::fclose(file) == 0 && written;
  return written ? Written::Whole : Written::NotWhole;
}

// The warning with the path, shown on one line, where its "%s" stands, and then what remains at
// that name.
void warn(trelvane::DriveContext* context, const char* warning, const std::string& path, const char* remains = "") {
  const std::string_view words = warning;
  const std::size_t at = words.find("%s");
  std::string text;
  if (at == std::string_view::npos) {
    appendText(text, words);
  } else {
    appendText(text, words.substr(0, at), withControlsShown(path), words.substr(at + 2));
  }
  text += remains;
  context->eventLog->logf(trelvane::LOG_WARNING, "%s", text.c_str());
}

bool removeRegularFile(const std::string& path) {
  return platform::whatIsAt(path) == platform::PathHolds::RegularFile && std::remove(path.c_str()) == 0;
}

}  // namespace

std::string refusalText(platform::FileKind kind) {
  std::string text = ": it is ";
  text += platform::fileKindWords(kind);
  text +=
      ", not a regular file, and a report is written only where it cannot be held up; remove it or set "
      "\"Datafile Path\" to another name";
  return text;
}

std::string asideName(const std::string& path, unsigned long processNumber) {
  return path + "." + std::to_string(processNumber) + ".partial";
}

bool writeFileInPlace(trelvane::DriveContext* context, const std::string& path, const FileWarnings& warnings,
                      const std::function<void(std::FILE*)>& fill) {
  platform::FileKind refused = platform::FileKind::Nothing;
  const Written written = fillFile(path, fill, refused);
  if (written == Written::NotOpened) {
    warn(context, warnings.cannotOpen, path,
         refused == platform::FileKind::Nothing ? "" : refusalText(refused).c_str());
  }
  if (written == Written::NotWhole) warn(context, warnings.cannotWrite, path);
  return written == Written::Whole;
}

bool writeTextFileInPlace(trelvane::DriveContext* context, const std::string& path, const std::string& text,
                          const FileWarnings& warnings) {
  return writeFileInPlace(context, path, warnings,
                          [&](std::FILE* file) { std::fwrite(text.data(), 1, text.size(), file); });
}

bool writeFile(trelvane::DriveContext* context, const std::string& path, const FileWarnings& warnings,
               const std::function<void(std::FILE*)>& fill) {
  // Through a link, the file it leads to is the one replaced; the link stays.
  const std::string target = platform::linkTarget(path);
  const platform::PathHolds before = platform::whatIsAt(target);
  if (before == platform::PathHolds::Other) return writeFileInPlace(context, path, warnings, fill);
  const std::string aside = asideName(target, platform::processNumber());
  Written written = Written::NotOpened;
  platform::FileKind refused = platform::FileKind::Nothing;
  try {
    written = fillFile(aside, fill, refused);
  } catch (...) {
    removeRegularFile(aside);
    throw;
  }
  if (written == Written::Whole && platform::replaceFile(aside, target)) return true;
  // The temporary is this report's own, opened as a new file: it goes even where the system will
  // not say what its name holds (a path too long for the call that asks).
  if (written != Written::NotOpened) std::remove(aside.c_str());
  // What stands at the name now, when a file stood there before this report, is an earlier
  // report's: it goes, or the warning says what it is.
  std::string remains = refused == platform::FileKind::Nothing ? "" : refusalText(refused);
  if (before == platform::PathHolds::RegularFile && platform::whatIsAt(target) == platform::PathHolds::RegularFile) {
    remains += removeRegularFile(target) ? "; an earlier report's file of that name is removed"
                                         : "; the file of that name is an earlier report's, which could not be removed";
  }
  warn(context, written == Written::NotOpened ? warnings.cannotOpen : warnings.cannotWrite, path, remains.c_str());
  return false;
}

bool writeTextFile(trelvane::DriveContext* context, const std::string& path, const std::string& text,
                   const FileWarnings& warnings) {
  return writeFile(context, path, warnings, [&](std::FILE* file) { std::fwrite(text.data(), 1, text.size(), file); });
}

bool removeEarlierReportFile(const std::string& path) { return platform::removeRegularFileAt(path); }

}  // namespace histogram
