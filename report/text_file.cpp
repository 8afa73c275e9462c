#include "text_file.h"

#include <filesystem>
#include <system_error>

namespace histogram {

bool writeFile(trelvane::DriveContext* context, const std::string& path, const FileWarnings& warnings,
               const std::function<void(std::FILE*)>& fill) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    context->eventLog->logf(trelvane::LOG_WARNING, warnings.cannotOpen, path.c_str());
    return false;
  }
  fill(file);
  bool written = std::ferror(file) == 0;
  written = std::fflush(file) == 0 && written;
  written = std::fclose(file) == 0 && written;
  if (!written) context->eventLog->logf(trelvane::LOG_WARNING, warnings.cannotWrite, path.c_str());
  return written;
}

bool writeTextFile(trelvane::DriveContext* context, const std::string& path, const std::string& text,
                   const FileWarnings& warnings) {
  return writeFile(context, path, warnings,
                   [&](std::FILE* file) { std::fwrite(text.data(), 1, text.size(), file); });
}

bool removeEarlierReportFile(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) return false;
  return std::filesystem::remove(path, error) && !error;
}

}  // namespace histogram
