// A path the run writes is compared with what it reads, drives and loads, and with the others, by
// the file it reaches however it is spelt: a symbolic link (dangling or not) stands for the file it
// names, a module the process has loaded is a file the run reads, and a name the system cannot
// take is refused as too long. Each refusal comes before the test, with exit status 2 and nothing
// in the folder changed (every file checksummed before and after).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sim/os/module_loader.h"
#include "sim/os/same_file.h"
#include "file_text.h"
#include "folder_contents.h"
#include "sim_run_fixture.h"
#include "support/loaded_module.h"

namespace {

class PathIdentity : public SimRun {
 protected:
  void expectRefused(const std::vector<std::string>& arguments, const std::string& message,
                     const char* agent = HISTOGRAM_MODULE_PATH) {
    const std::map<std::string, std::string> before = folderContents(dir);
    const Ran ran = run(arguments, agent);
    EXPECT_EQ(ran.exitCode, sim::kBadInput) << ran.err;
    EXPECT_EQ(withLf(ran.err), "trelvane-sim: " + message + "\n");
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(folderContents(dir), before);
  }
  std::string data(const std::string& name) const { return "Datafile Path=" + path(name); }
};

const char* const kDataFileAdvice = "give another --set \"Datafile Path=...\"";

// The module the run loads, and a library that the program has loaded: copies of the agent module
// and of the host library in the scratch folder, the agent loaded from its copy by the run and the
// library's copy by the test, so that a run that wrongly wrote one of them would cut only a copy.
TEST_F(PathIdentity, AModuleTheRunHasLoadedIsAFileItReads) {
  const std::string host = path("loaded-" + fs::path(HOST_LIBRARY_PATH).filename().string());
  const std::string agent = path("loaded-" + fs::path(HISTOGRAM_MODULE_PATH).filename().string());
  fs::copy_file(HOST_LIBRARY_PATH, host);
  fs::copy_file(HISTOGRAM_MODULE_PATH, agent);
  const LoadedModule hostCopy(host);
  ASSERT_TRUE(hostCopy.loaded()) << host;
  // Named as the system lists the process's modules (on Windows a drive letter and "\\").
  std::string listed;
  for (const std::string& module : sim::module::loadedModules()) {
    if (sim::samePath(module, host)) listed = module;
  }
  ASSERT_NE(listed, "");
  const std::string hostObject = "the library " + listed + ", which the run has loaded";
  const std::string program = sim::module::loadedModules().front();
  const std::string agentObject = "the agent module " + agent + ", which the run loads";
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::string message;
  };
  std::vector<Case> cases = {
      {"the data file",
       {"--synthetic", "--set", "Datafile Path=" + host},
       "the report's data file " + host + " is " + hostObject + "; " + kDataFileAdvice},
      {"the PNG",
       {"--synthetic", "--png", host, "--set", data("h.dat")},
       "--png " + host + " is " + hostObject + "; give the PNG a name of its own"},
      {"the summary",
       {"--synthetic", "--summary-json", host, "--set", data("h.dat")},
       "--summary-json " + host + " is " + hostObject + "; give the summary a name of its own"},
      {"the target, the host library",
       {"--target", host, "--set", data("h.dat")},
       "--target " + host + " is " + hostObject + "; give --target a file of its own"},
      {"the target, the agent module",
       {"--target", agent, "--set", data("h.dat")},
       "--target " + agent + " is " + agentObject + "; give --target a file of its own"},
      {"the data file, the program",
       {"--synthetic", "--set", "Datafile Path=" + program},
       "the report's data file " + program + " is the program " + program + " itself; " + kDataFileAdvice},
  };
#if !defined(_WIN32)
  fs::create_symlink(host, path("host-link.so"));
  cases.push_back({"a link as the data file",
                   {"--synthetic", "--set", data("host-link.so")},
                   "the report's data file " + path("host-link.so") + " is " + hostObject + "; " + kDataFileAdvice});
#endif
  const std::string hostBytes = fileText(host);
  const std::string agentBytes = fileText(agent);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectRefused(c.arguments, c.message, agent.c_str());
    EXPECT_EQ(fileText(host), hostBytes);
    EXPECT_EQ(fileText(agent), agentBytes);
  }
}

#if !defined(_WIN32)
// A link whose file does not exist yet stands for that file: the run that writes through it
// writes the file it names.
TEST_F(PathIdentity, ADanglingLinkIsTheFileItNames) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> links;  // name, what it names
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {"the data file a link to the summary",
       {{"d.dat", "s.json"}},
       {"--synthetic", "--summary-json", path("s.json"), "--set", data("d.dat")},
       "--summary-json " + path("s.json") + " is the agent's data file " + path("d.dat") +
           "; give the summary a name of its own"},
      {"drive 1's QoS file a link to drive 2's",
       {{"h.qos.json", "h-drive2.qos.json"}},
       {"--synthetic", "--drives", "2", "--set", data("h.dat")},
       "the report's QoS JSON file " + path("h.qos.json") + " is the agent's QoS JSON file " +
           path("h-drive2.qos.json") + "; " + kDataFileAdvice},
      {"the data file a link to a target yet to be made",
       {{"d.dat", "t.bin"}},
       {"--target", path("t.bin"), "--region", "1M", "--set", data("d.dat")},
       "the report's data file " + path("d.dat") + " is the target " + path("t.bin") +
           " (--target), which the run reads and writes only inside its region; " + kDataFileAdvice},
      {"the PNG a link to another drive's data file",
       {{"p.png", "h-drive2.dat"}},
       {"--synthetic", "--drives", "2", "--png", path("p.png"), "--set", data("h.dat")},
       "--png " + path("p.png") + " is the agent's data file " + path("h-drive2.dat") +
           "; give the PNG a name of its own"},
      {"a link through a link, the last dangling",
       {{"a.png", "b.png"}, {"b.png", "sub/../h.plt"}},
       {"--synthetic", "--png", path("a.png"), "--set", data("h.dat")},
       "--png " + path("a.png") + " is the agent's plot file " + path("h.plt") + "; give the PNG a name of its own"},
      {"a link to a folder's link, the file missing",
       {{"folder", "."}, {"s.json", "folder/h.timeline.dat"}},
       {"--synthetic", "--summary-json", path("s.json"), "--set", data("h.dat")},
       "--summary-json " + path("s.json") + " is the agent's timeline file " + path("h.timeline.dat") +
           "; give the summary a name of its own"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [name, target] : c.links) fs::create_symlink(target, path(name));
    expectRefused(c.arguments, c.message);
    for (const auto& [name, target] : c.links) fs::remove(path(name));
  }
}

// A name longer than the system allows is said to be so, naming it; each over-long name is not
// taken for another.
TEST_F(PathIdentity, ANameTooLongForTheSystemIsSaidToBeSo) {
  const std::string base(250, 'a');
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {"the QoS file past the limit",
       {"--synthetic", "--set", data(base + ".dat")},
       "the report's QoS JSON file " + path(base + ".qos.json") + ": its name " + base +
           ".qos.json is 259 bytes, "
           "longer than the 255 that this system allows for a name; " +
           kDataFileAdvice},
      {"the summary",
       {"--synthetic", "--summary-json", path(base + "-summary.json"), "--set", data("h.dat")},
       "--summary-json " + path(base + "-summary.json") + ": its name " + base +
           "-summary.json is 263 bytes, longer "
           "than the 255 that this system allows for a name; give the summary a name of its own"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectRefused(c.arguments, c.message);
  }
}
#endif

}  // namespace
