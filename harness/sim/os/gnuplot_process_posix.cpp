#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/os/gnuplot_process.h"

extern char** environ;

namespace sim {

namespace {

// The file the program search finds for `name`, or empty.
std::string programOnPath(const std::string& name) {
  const char* search = std::getenv("PATH");
  const std::string directories = search != nullptr ? search : "/usr/local/bin:/usr/bin:/bin";
  for (std::size_t start = 0;;) {
    const std::size_t end = directories.find(':', start);
    std::string directory = directories.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (directory.empty()) directory = ".";
    const std::string candidate = directory + "/" + name;
    struct stat info {};
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (end == std::string::npos) return "";
    start = end + 1;
  }
}

}  // namespace

std::string findGnuplot(const std::string& pngPath, std::string& error) {
  const std::string program = programOnPath("gnuplot");
  if (program.empty()) {
    error = "cannot run gnuplot to draw " + pngPath +
            ": it is not on PATH; install it (apt-get install gnuplot-nox) "
            "or leave out --png";
  }
  return program;
}

GnuplotRun runGnuplot(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& pngPath) {
  GnuplotRun run;
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // gnuplot's messages come back through a pipe, to be shown when it fails.
  int messages[2];
  if (pipe2(messages, O_CLOEXEC) != 0) {
    run.failure = "cannot run gnuplot to draw " + pngPath + ": " + std::strerror(errno);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, messages[1], STDERR_FILENO);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(messages[1]);
  if (spawned != 0) {
    close(messages[0]);
    run.failure = "cannot run " + program + " to draw " + pngPath + ": " + std::strerror(spawned);
    return run;
  }
  char chunk[4096];
  for (;;) {
    const ssize_t got = read(messages[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (run.said.size() < 4000) run.said.append(chunk, static_cast<std::size_t>(got));
  }
  close(messages[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      run.failure = "lost gnuplot while drawing " + pngPath + ": " + std::strerror(errno);
      return run;
    }
  }
  run.endedWell = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.ending = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status)) : "killed by a signal";
  return run;
}

bool createNewFile(const std::string& path, bool& taken, std::string& error) {
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  taken = file < 0 && errno == EEXIST;
  if (file < 0) {
    error = std::strerror(errno);
    return false;
  }
  close(file);
  return true;
}

std::string flushToDisk(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return std::strerror(errno);
  const bool flushed = fsync(file) == 0;
  const int error = errno;
  close(file);
  return flushed ? std::string() : std::strerror(error);
}

std::string replaceFile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? std::string() : std::strerror(errno);
}

}  // namespace sim
