// Starting a program that the agent leaves running, in the form the system starts programs in.
#pragma once

#include <string>
#include <vector>

namespace histogram::platform {

#if defined(_WIN32)
// Starts the command line detached, with the caller's environment, standard handles and folder;
// true when it started, else `why` (when given) says in words why not.
bool startDetached(const std::string& commandLine, std::string* why = nullptr);
#else
// Starts arguments[0] (through the program search when it holds no "/") with these arguments,
// detached, with the caller's environment and standard input from /dev/null; true when it started,
// else `why` (when given) says in words why not.
bool startDetached(const std::vector<std::string>& arguments, std::string* why = nullptr);
#endif

}  // namespace histogram::platform
