#include "png.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace sim {

namespace {

// A gnuplot single-quoted string: no escapes are processed inside, a quote is doubled.
std::string gnuplotQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

bool hasControlCharacter(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> pngRenderArguments(const std::string& plotPath, const std::string& pngPath,
                                            std::string& error) {
  // A line break would end gnuplot's command early; no ordinary file name has one.
  if (hasControlCharacter(pngPath)) {
    error = "the PNG path holds a control character (a line break, say); give --png a plain file name";
    return {};
  }
  // gnuplot takes a leading "-" as an option or as standard input.
  const std::string plotArgument = !plotPath.empty() && plotPath[0] == '-' ? "./" + plotPath : plotPath;
  return {"gnuplot", "-e", "set terminal png size 1000,640; set output " + gnuplotQuoted(pngPath), plotArgument};
}

std::string renderPng(const std::string& plotPath, const std::string& pngPath) {
  std::string error;
  const std::vector<std::string> arguments = pngRenderArguments(plotPath, pngPath, error);
  if (arguments.empty()) return error;
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t child = 0;
  unlink(pngPath.c_str());
  const int spawned = posix_spawnp(&child, "gnuplot", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return std::string("cannot run gnuplot to draw ") + pngPath + ": " + std::strerror(spawned) +
           (spawned == ENOENT ? "; install it (apt-get install gnuplot-nox) or leave out --png" : "");
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::string("lost gnuplot while drawing ") + pngPath + ": " + std::strerror(errno);
  }
  struct stat info {};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || stat(pngPath.c_str(), &info) != 0 || info.st_size == 0) {
    return "gnuplot did not draw " + pngPath + " from " + plotPath +
           " (see its messages above); check that the PNG's directory is writable";
  }
  return "";
}

}  // namespace sim
