// Loading the agent module the way the system loads a plug-in, and where this program lives.
#pragma once

#include <string>
#include <vector>

namespace sim::module {

using Symbol = void (*)();

// The loaded module, or null with `reason` saying why the system refused it.
void* open(const std::string& path, std::string& reason);
// The exported function `name`, or null.
Symbol symbol(void* handle, const char* name);
void close(void* handle);

// The files of every module this process has loaded: the program itself first, the libraries it was
// linked with (the host library among them), and those loaded since (the agent module); on
// Windows its DLLs.
std::vector<std::string> loadedModules();

// The folder this program was started from, with its trailing separator; empty when unknown.
std::string programFolder();

}  // namespace sim::module
