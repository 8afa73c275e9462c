// Stands in for gnuplot's Windows program: writes the command line it was started with, and
// each argument as the C run-time split it, one per line, to the file named by
// FAKE_WGNUPLOT_RECORD; then exits at once.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* record = std::getenv("FAKE_WGNUPLOT_RECORD");
  if (record == nullptr) return 2;
  // Written aside and then renamed, so that a reader never sees half a record.
  const std::string partial = std::string(record) + ".part";
  std::FILE* file = std::fopen(partial.c_str(), "wb");
  if (file == nullptr) return 3;
  std::fprintf(file, "%s\n", GetCommandLineA());
  for (int i = 1; i < argc; ++i) std::fprintf(file, "%s\n", argv[i]);
  if (std::fclose(file) != 0) return 4;
  return MoveFileExA(partial.c_str(), record, MOVEFILE_REPLACE_EXISTING) ? 0 : 5;
}
