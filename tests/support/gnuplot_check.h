// Runs the real gnuplot on a plot command file's text, drawing into a PNG. POSIX only.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern char** environ;

// An empty text when gnuplot ran the file without a word on its error output and drew a
// non-empty PNG; otherwise what went wrong. `scratch` holds the script, the PNG and gnuplot's
// messages; its path must not hold a quote.
inline std::string gnuplotRenders(const std::string& plotText, const std::filesystem::path& scratch) {
  namespace fs = std::filesystem;
  fs::create_directories(scratch);
  const fs::path script = scratch / "render.gp";
  const fs::path png = scratch / "render.png";
  const fs::path messages = scratch / "gnuplot.err";
  fs::remove(png);
  // The file's own lines after a terminal and an output of the test's choosing.
  std::ofstream(script, std::ios::binary) << "set terminal png\nset output '" << png.string() << "'\n" << plotText;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::string scriptPath = script.string();
  char program[] = "gnuplot";
  char* argv[] = {program, scriptPath.data(), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "gnuplot", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return std::string("cannot run gnuplot: ") + std::strerror(spawned) + "; install it with scripts/install-deps";
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  std::ifstream errors(messages, std::ios::binary);
  const std::string said((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "gnuplot failed: " + said;
  if (!said.empty()) return "gnuplot complained: " + said;
  std::error_code error;
  if (fs::file_size(png, error) == 0 || error) return "gnuplot drew no PNG at " + png.string();
  return "";
}
