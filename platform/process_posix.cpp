#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "error_words.h"
#include "process.h"

extern char** environ;

namespace histogram::platform {

namespace {

std::string wordsOf(int error) { return errorWords(static_cast<unsigned long>(error)); }

bool isRunnableFile(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Why the named file cannot be started.
std::string notRunnable(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return path + ": " + wordsOf(errno);
  if (S_ISDIR(status.st_mode)) return path + " is a directory";
  if (!S_ISREG(status.st_mode)) return path + " is not a regular file";
  return path + " is not executable";
}

// The file the program search would start, found before the start: the intermediate child may
// not allocate. Empty when there is none.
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

// What posix_spawn needs for the plotter: standard input from /dev/null, a session of its own (the
// host's terminal signals do not reach it), and no signal blocked, though the host's drive
// threads may block some.
class SpawnSettings {
 public:
  SpawnSettings() {
    actionsMade_ = posix_spawn_file_actions_init(&actions_) == 0;
    attributesMade_ = posix_spawnattr_init(&attributes_) == 0;
    sigset_t noSignals;
    sigemptyset(&noSignals);
    ready_ = actionsMade_ && attributesMade_ &&
             posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
             posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK) == 0 &&
             posix_spawnattr_setsigmask(&attributes_, &noSignals) == 0;
  }
  ~SpawnSettings() {
    if (attributesMade_) posix_spawnattr_destroy(&attributes_);
    if (actionsMade_) posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  bool ready() const { return ready_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  bool actionsMade_ = false;
  bool attributesMade_ = false;
  bool ready_ = false;
};

}  // namespace

// How the plotter is started, and why so:
// - Not by fork: it copies the page tables of all the host's memory, so that with many drives of
//   fine bins each start takes longer the bigger the host is.
// - Not by posix_spawn of the plotter itself: the plotter would be the host's child, and its
//   zombie once it ends, for the agent never waits for it.
// - Not through /bin/sh: a backgrounded command's exec fails after the shell has gone, so nobody
//   learns of it, and the shell runs as a script a file the system cannot run. Nor through a
//   helper program: one more file to ship and find beside the module.
// So an intermediate child made by vfork, which borrows the host's memory, while the calling
// thread waits, instead of copying it. It only calls posix_spawn (in glibc and musl itself a
// vfork-style clone that makes system calls alone, and that returns a failed exec's error) and
// exits; the plotter, its child, is adopted by init. Every signal stays blocked in it, so that no
// host handler runs on the borrowed memory. Its result comes back through a pipe, so that it also
// holds where vfork is a fork (as under ThreadSanitizer).
bool startDetached(const std::vector<std::string>& arguments, std::string* why) {
  const auto failed = [why](const std::string& words) {
    if (why != nullptr) *why = words;
    return false;
  };
  if (arguments.empty() || arguments.front().empty()) return failed("no program named");
  const std::string& program = arguments.front();
  const std::string path = resolveProgram(program);
  if (path.empty()) {
    return failed(program.find('/') != std::string::npos ? notRunnable(program)
                                                         : "no runnable " + program + " in the folders of PATH");
  }

  // Everything the children need, prepared before vfork.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  char** const environment = environ;
  const SpawnSettings settings;
  if (!settings.ready()) return failed("the settings of its start could not be made");
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return failed("no pipe to learn of its start: " + wordsOf(errno));

  // Where vfork is a fork, the child copies the host's unwritten standard output; flushed here, no
  // copy of it can ever be written twice (an instrumented _exit, as under the sanitizers or
  // valgrind, does flush).
  std::fflush(stdout);
  sigset_t allSignals;
  sigset_t callerSignals;
  sigfillset(&allSignals);
  pthread_sigmask(SIG_SETMASK, &allSignals, &callerSignals);
  pid_t plotter = 0;
  int spawnError = 0;
  const pid_t child = vfork();
  if (child == 0) {
    // Why the start failed goes to the parent; it reads end-of-file once the plotter runs.
    spawnError =
        posix_spawn(&plotter, path.c_str(), settings.actions(), settings.attributes(), argv.data(), environment);
    if (spawnError != 0) {
      ssize_t ignored = write(report[1], &spawnError, sizeof spawnError);
      (void)ignored;
    }
    _exit(spawnError == 0 ? 0 : 127);
  }
  const int forkError = errno;
  pthread_sigmask(SIG_SETMASK, &callerSignals, nullptr);
  close(report[1]);
  if (child < 0) {
    close(report[0]);
    return failed("no new process: " + wordsOf(forkError));
  }
  // The intermediate child has exited; reap it. ECHILD means the host reaps its own children.
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (got == 0) return true;
  return failed(got == static_cast<ssize_t>(sizeof error) ? path + " could not be run: " + wordsOf(error)
                                                          : "the result of its start could not be read");
}

}  // namespace histogram::platform
