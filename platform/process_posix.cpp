#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "process.h"

extern char** environ;

namespace histogram::platform {

namespace {

bool isRunnableFile(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The file the program search would start, found here in the parent: after fork only
// async-signal-safe calls are allowed, and the search allocates. Empty when there is none.
std::string resolveProgram(const std::string& program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return isRunnableFile(program) ? program : std::string();
  const char* search = std::getenv("PATH");
  const std::string directories = search != nullptr ? search : "/usr/local/bin:/usr/bin:/bin";
  for (std::size_t start = 0;;) {
    const std::size_t end = directories.find(':', start);
    std::string directory = directories.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (directory.empty()) directory = ".";  // an empty entry is the current directory
    const std::string candidate = directory + "/" + program;
    if (isRunnableFile(candidate)) return candidate;
    if (end == std::string::npos) return {};
    start = end + 1;
  }
}

void closeDescriptor(int fd) {
  if (fd >= 0) close(fd);
}

// Tells the parent why the start failed; the parent reads it, or end-of-file once exec succeeded.
[[noreturn]] void failChild(int reportFd) {
  const int error = errno;
  ssize_t ignored = write(reportFd, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

}  // namespace

bool startDetached(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return false;
  const std::string path = resolveProgram(arguments.front());
  if (path.empty()) return false;

  // Everything the children need, prepared before fork.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  sigset_t noSignals;
  sigemptyset(&noSignals);

  const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (input < 0) return false;
  // Close-on-exec: a successful exec closes the grandchild's end, and the parent reads end-of-file.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    close(input);
    return false;
  }

  // The children copy the host's unwritten standard output; flushed here, no copy of it can ever
  // be written twice (an instrumented _exit, as under the sanitizers or valgrind, does flush).
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) {
    closeDescriptor(input);
    closeDescriptor(report[0]);
    closeDescriptor(report[1]);
    return false;
  }
  if (child == 0) {
    // The intermediate child: starts the plotter and exits at once, so that the plotter is
    // adopted by init and never becomes the host's child or zombie.
    close(report[0]);
    const pid_t plotter = fork();
    if (plotter < 0) failChild(report[1]);
    if (plotter > 0) _exit(0);
    // A session of its own: the host's terminal signals do not reach the plotter. The host's
    // drive threads may block signals; the plotter starts with none blocked.
    setsid();
    sigprocmask(SIG_SETMASK, &noSignals, nullptr);
    // dup2 onto itself would keep close-on-exec, as when the host runs with standard input closed.
    if (input == STDIN_FILENO ? fcntl(input, F_SETFD, 0) < 0 : dup2(input, STDIN_FILENO) < 0) failChild(report[1]);
    execve(path.c_str(), argv.data(), environ);
    failChild(report[1]);
  }

  close(report[1]);
  close(input);
  // The intermediate child exits at once; reap it. ECHILD means the host reaps its own children.
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  return got == 0;
}

}  // namespace histogram::platform
