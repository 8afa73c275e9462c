// Every path the run writes against every path it reads or drives and against the others, before
// any test: a clash is refused with exit status 2, a message naming both, and nothing touched.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "file_text.h"
#include "folder_contents.h"
#include "sim_run_fixture.h"

namespace {

// Builds clashing command lines out of roles and checks that each is refused. A role couples a
// file name with the arguments that make the run use it and with the wording a message has for it.
// The tests join one role's arguments to another's, or to a trace, target or agent, so that both
// reach one path, and assemble the expected message as subject, " is ", object, "; " and advice.
// expectRefused then runs the command line and compares the scratch folder before and after. Files
// placed at a clashing path must exist before that call, since its first snapshot is the
// reference.
class PathClash : public SimRun {
 protected:
  // A role a path plays in the run: the arguments that give it the path `file`, and how a
  // message names it.
  struct Role {
    // Shown in the failure trace; the expected message is built from the fields below.
    std::string name;
    std::string file;  // the name in the scratch folder that the role's path ends in
    // Complete enough to give the role its path, data file included, so two roles can be joined by
    // appending one list to the other.
    std::vector<std::string> arguments;
    std::string subject;  // a written path, as a message's subject
    std::string object;   // as its object
    // Ends the message after "; ". When two roles clash, the one named as subject supplies it.
    std::string advice;
  };

  // Places the report's data file in the scratch folder. dataFileAt("h.dat", 2) gives four
  // arguments: --set, the setting, --drives and 2; with one drive, --drives is left out.
  std::vector<std::string> dataFileAt(const std::string& name, unsigned drives = 1) const {
    std::vector<std::string> arguments{"--set", "Datafile Path=" + path(name)};
    if (drives > 1) arguments.insert(arguments.end(), {"--drives", std::to_string(drives)});
    return arguments;
  }

  // For a path that has an option of its own. The data file is set to h.dat first, so the report's
  // files have known names and the option under test comes after them.
  Role ownFile(const std::string& name, const std::string& file, std::vector<std::string> arguments,
               const std::string& subject, const std::string& object, const std::string& advice) const {
    std::vector<std::string> all = dataFileAt("h.dat");
    all.insert(all.end(), arguments.begin(), arguments.end());
    return {name, file, all, subject, object, advice};
  }

  // No option names these files: the arguments set only the data file h.dat, so `file` must be a
  // name that the run derives from it, such as h.plt, or h-drive2.dat with two drives. A role for
  // another data file has to replace `arguments`.
  Role reportFile(const std::string& what, const std::string& file, unsigned drives = 1) const {
    return {what,
            file,
            dataFileAt("h.dat", drives),
            "the report's " + what + " " + path(file),
            "the agent's " + what + " " + path(file),
            "give another --set \"Datafile Path=...\""};
  }

  Role png(const std::string& file) const {
    return ownFile("png", file, {"--png", path(file)}, "--png " + path(file), "the PNG " + path(file) + " (--png)",
                   "give the PNG a name of its own");
  }
  // `file` ends in ".exceedance.png": the PNG beside which it is drawn.
  Role exceedancePng(const std::string& file) const {
    // ".exceedance.png" is 15 characters, so "w.exceedance.png" becomes "w" and --png is given
    // w.png. The argument therefore never holds the clashing path itself; the run has to derive
    // it. A name shorter than the ending would make the subtraction wrap.
    const std::string beside = path(file.substr(0, file.size() - 15) + ".png");
    const std::string named = "the exceedance PNG " + path(file) + " beside --png " + beside;
    return ownFile("exceedance png", file, {"--png", beside}, named, named, "give --png another name");
  }
  // `file` ends in ".timeline.png": the PNG beside which it is drawn.
  Role timelinePng(const std::string& file) const {
    // The same derivation with the 13 characters of ".timeline.png": "w.timeline.png" gives --png
    // w.png.
    const std::string beside = path(file.substr(0, file.size() - 13) + ".png");
    const std::string named = "the timeline PNG " + path(file) + " beside --png " + beside;
    return ownFile("timeline png", file, {"--png", beside}, named, named, "give --png another name");
  }
  Role summary(const std::string& file) const {
    return ownFile("summary", file, {"--summary-json", path(file)}, "--summary-json " + path(file),
                   "the summary " + path(file) + " (--summary-json)", "give the summary a name of its own");
  }

  // The names follow from the data file h.dat. The last five entries pass 2 for the drives,
  // because the h-drive2 files and the drives tables are expected in a run of two drives.
  std::vector<Role> reportFiles() const {
    return {reportFile("data file", "h.dat"),
            reportFile("plot file", "h.plt"),
            reportFile("QoS JSON file", "h.qos.json"),
            reportFile("QoS table", "h.qos.txt"),
            reportFile("exceedance data file", "h.exceedance.dat"),
            reportFile("exceedance script", "h.exceedance.plt"),
            reportFile("timeline file", "h.timeline.dat"),
            reportFile("timeline script", "h.timeline.plt"),
            reportFile("histogram log", "h.clat_hist.log"),
            reportFile("data file", "h-drive2.dat", 2),
            reportFile("timeline script", "h-drive2.timeline.plt", 2),
            reportFile("exceedance script", "h-drive2.exceedance.plt", 2),
            reportFile("drives table", "h.drives.txt", 2),
            reportFile("drives table JSON", "h.drives.json", 2)};
  }

  // Runs `arguments`, which must be refused before any test with `message`, and checks that
  // nothing in the scratch folder changed.
  void expectRefused(const std::vector<std::string>& arguments, const std::string& message) {
    // Taken before the run, so that a file added, removed or altered by it shows up as a
    // difference below.
    const std::map<std::string, std::string> before = folderContents(dir);
    const Ran ran = run(arguments);
    // These are EXPECT checks, so one wrong value does not hide the others, and a caller's loop
    // goes on to its next case.
    EXPECT_EQ(ran.exitCode, sim::kBadInput);
    EXPECT_EQ(withLf(ran.err), "trelvane-sim: " + message + "\n");
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(folderContents(dir), before);
  }
};

TEST_F(PathClash, EveryWrittenPathAgainstEveryPathTheRunReadsOrDrives) {
  struct Reader {
    std::string name;
    std::vector<std::string> arguments;  // with "{}" for the path
    std::string object;                  // with "{}" for the path
  };
  const std::string module = fileText(HISTOGRAM_MODULE_PATH);
  // An empty read would leave the agent case with a file that is no module, so the test stops
  // here.
  ASSERT_FALSE(module.empty());
  const Reader readers[] = {
      {"trace", {"--replay", "{}"}, "the trace {} (--replay), which the run reads"},
      {"target",
       {"--target", "{}", "--region", "1M"},
       "the target {} (--target), which the run reads and writes only inside its region"},
      {"agent", {"--synthetic", "--agent", "{}"}, "the agent module {}, which the run loads"},
  };
  // Four roles here and fourteen from reportFiles make eighteen writers; against three readers
  // that is 54 refusals.
  std::vector<Role> writers = {png("w.png"), exceedancePng("w.exceedance.png"), timelinePng("w.timeline.png"),
                               summary("w.json")};
  for (const Role& file : reportFiles()) writers.push_back(file);
  // Replaces each "{}" in its own copy of the text, searching from the start every time. It ends
  // only because the path put in holds no "{}" itself.
  const auto filled = [](std::string text, const std::string& path) {
    for (std::size_t at; (at = text.find("{}")) != std::string::npos;) text.replace(at, 2, path);
    return text;
  };
  for (const Reader& reader : readers) {
    for (const Role& writer : writers) {
      SCOPED_TRACE(writer.name + " " + writer.file + " is the " + reader.name);
      const std::string file = path(writer.file);
      // The clashing file gets content that suits the reader: two trace lines, 1,048,576 bytes for
      // the target, or the real module's bytes. The stream is a temporary, so it is closed and
      // flushed at the end of this statement, before the run opens the file.
      std::ofstream(file, std::ios::binary) << (reader.name == "trace"    ? "r,1000\nw,2000\n"
                                                : reader.name == "target" ? std::string(1u << 20, 'T')
                                                                          : module);
      // A copy, since the same writer is used again with the next reader.
      std::vector<std::string> arguments = writer.arguments;
      for (const std::string& argument : reader.arguments) arguments.push_back(filled(argument, file));
      expectRefused(arguments, writer.subject + " is " + filled(reader.object, file) + "; " + writer.advice);
      // Each pair starts without the previous pair's file in the folder.
      fs::remove(file);
    }
  }
}

TEST_F(PathClash, ThePngsAndTheSummaryAgainstEveryFileOfTheReportAndEachOther) {
  struct Pair {
    Role first;  // named first: the PNGs, then the summary, then the report's files
    Role second;
  };
  std::vector<Pair> pairs;
  // Fourteen report files, each against the PNG and the summary, give 28 pairs; the five added
  // below make 33.
  for (const Role& file : reportFiles()) {
    pairs.push_back({png(file.file), file});
    pairs.push_back({summary(file.file), file});
  }
  // The exceedance PNG's name ends in ".exceedance.png": only a data file can be named so.
  Role exceedanceData = reportFile("data file", "d.exceedance.png");
  // reportFile set the data file to h.dat, so the arguments are replaced to make the report write
  // the name that --png d.png leads to.
  exceedanceData.arguments = dataFileAt("d.exceedance.png");
  pairs.push_back({exceedancePng("d.exceedance.png"), exceedanceData});
  // Here both paths come from options. The PNG is first, so it is the subject and its advice ends
  // the message.
  pairs.push_back({png("s.png"), summary("s.png")});
  pairs.push_back({exceedancePng("s.exceedance.png"), summary("s.exceedance.png")});
  Role timelineData = reportFile("data file", "d.timeline.png");
  timelineData.arguments = dataFileAt("d.timeline.png");
  pairs.push_back({timelinePng("d.timeline.png"), timelineData});
  pairs.push_back({timelinePng("s.timeline.png"), summary("s.timeline.png")});
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.first.name + " is the " + pair.second.name + " " + pair.second.file);
    // The file already exists with known text, so a run that truncated or rewrote it before
    // refusing would change the snapshot.
    write(pair.first.file, "an earlier run's\n");
    // The second's "Datafile Path" last, so that it is the one the run takes.
    std::vector<std::string> arguments = pair.first.arguments;
    // The second role also brings --drives 2 where its file needs it: without that, a PNG named
    // h-drive2.dat would have no report file to clash with.
    arguments.insert(arguments.end(), pair.second.arguments.begin(), pair.second.arguments.end());
    arguments.push_back("--synthetic");
    expectRefused(arguments, pair.first.subject + " is " + pair.second.object + "; " + pair.first.advice);
    fs::remove(path(pair.first.file));
  }
}

TEST_F(PathClash, AWrittenPathIsARegularFileOrANewNameNeverADeviceAFifoOrAFolder) {
  struct Place {
    std::string path;
    std::string kind;
  };
  fs::create_directories(path("folder"));
  std::vector<Place> places = {{path("folder"), "a folder"}};
#if defined(_WIN32)
  places.push_back({path("nul.txt"), "a device"});
  places.push_back({"COM1", "a device"});
  // The console's input and output.
  places.push_back({"CONIN$", "a device"});
  places.push_back({path("conout$"), "a device"});
#else
  // Opening a FIFO normally blocks until the other end is opened, so a run that opened this path
  // before refusing it could hang the test.
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  places.push_back({path("fifo"), "a FIFO"});
  // This lies outside the scratch folder, so the snapshots say nothing of it; the exit status and
  // message carry the check.
  places.push_back({"/dev/null", "a device"});
#endif
  for (const Place& place : places) {
    SCOPED_TRACE(place.path);
    // The middle shared by all three messages. For /dev/null as the PNG the whole reads "--png
    // /dev/null is a device, not a file: ...; give the PNG a name of its own".
    const std::string refused = " is " + place.kind + ", not a file: the run writes only regular files or new names; ";
    expectRefused({"--synthetic", "--png", place.path, "--set", "Datafile Path=" + path("h.dat")},
                  "--png " + place.path + refused + "give the PNG a name of its own");
    expectRefused({"--synthetic", "--summary-json", place.path, "--set", "Datafile Path=" + path("h.dat")},
                  "--summary-json " + place.path + refused + "give the summary a name of its own");
    // The data path is the place itself here, whereas the two calls above keep it at h.dat so that
    // only the option's path is at fault.
    expectRefused({"--synthetic", "--set", "Datafile Path=" + place.path},
                  "the report's data file " + place.path + refused + "give another --set \"Datafile Path=...\"");
  }
}

TEST_F(PathClash, WhatTheDrawingAndTheSummaryNeedIsCheckedBeforeTheTest) {
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::string data = "Datafile Path=" + path("h.dat");
  const Case cases[] = {
      {"a PNG in a missing folder",
       {"--png", path("no/h.png"), "--set", data},
       "--png " + path("no/h.png") + ": its folder " + path("no") +
           " does not exist; make it, or give the PNG a name "
           "of its own"},
      {"a summary in a missing folder",
       {"--summary-json", path("no/s.json"), "--set", data},
       "--summary-json " + path("no/s.json") + ": its folder " + path("no") +
           " does not exist; make it, or give the "
           "summary a name of its own"},
      {"a PNG of no plot file",
       {"--png", path("h.png"), "--set", data, "--set", "Create GNUPlot=false"},
       "--png draws the report's plot file, and \"Create GNUPlot\" is false, so the report writes none; leave out "
       "--png, or --set \"Create GNUPlot=true\""},
      {"a control character in the data path",
       {"--png", path("h.png"), "--set", "Datafile Path=" + path("h\n.dat")},
       "\"Datafile Path\" holds a control character (a line break, say), which the plot file that --png draws cannot "
       "hand to gnuplot; give --set \"Datafile Path=...\" a plain file name, or leave out --png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("--synthetic");
    expectRefused(arguments, c.message);
  }
}

// The same file under another spelling is the same file: as the system resolves names.
TEST_F(PathClash, AnotherSpellingOfAFileIsThatFile) {
  struct Case {
    std::string png;    // spelt so
    std::string trace;  // the trace, as given to --replay
  };
  // On POSIX "sub/.." resolves only if sub exists, so the folder has to be there for that spelling
  // to reach the trace.
  fs::create_directories(path("sub"));
  const std::string trace = write("T.csv", "r,1000\n");
#if defined(_WIN32)
  // Windows drops trailing blanks and dots from each name and ignores case.
  const Case cases[] = {{path("t.csv"), trace}, {path("T.CSV. "), trace}, {path("sub\\..\\t.Csv."), trace}};
#else
  // POSIX resolves "..", symbolic links and hard links; case matters.
  ASSERT_EQ(symlink(trace.c_str(), path("link.png").c_str()), 0);
  // A hard link has no target to follow, and resolving its name still gives hard.png. Only the
  // identity of the file itself shows that it is the trace.
  ASSERT_EQ(link(trace.c_str(), path("hard.png").c_str()), 0);
  ASSERT_EQ(symlink(dir.c_str(), path("folder-link").c_str()), 0);
  // The last case turns the others round: the PNG is spelt plainly and the trace goes through the
  // linked folder.
  const Case cases[] = {{path("sub/../T.csv"), trace},
                        {path("link.png"), trace},
                        {path("hard.png"), trace},
                        {path("folder-link/T.csv"), trace},
                        {path("T.csv"), path("sub/../folder-link/T.csv")}};
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.png);
    // The message repeats both paths as they were typed, not as resolved, so the user can find
    // them on the command line.
    expectRefused({"--replay", c.trace, "--png", c.png, "--set", "Datafile Path=" + path("h.dat")},
                  "--png " + c.png + " is the trace " + c.trace +
                      " (--replay), which the run reads; give the PNG a "
                      "name of its own");
  }
#if defined(_WIN32)
  // A report file under another spelling, as Windows opens it.
  for (const std::string& png : {path("H.DAT"), path("h.PLT. "), path("h-DRIVE2.qos.json..")}) {
    SCOPED_TRACE(png);
    // The report's file is named in the report's own spelling while the PNG keeps the one given:
    // "h.PLT. " is reported as the agent's plot file h.plt.
    const std::string& named = png == path("H.DAT")     ? path("h.dat")
                               : png == path("h.PLT. ") ? path("h.plt")
                                                        : path("h-drive2.qos.json");
    const std::string what = png == path("H.DAT")     ? "data file"
                             : png == path("h.PLT. ") ? "plot file"
                                                      : "QoS JSON file";
    // Two drives are asked for on account of the third spelling, which has to meet
    // h-drive2.qos.json.
    expectRefused({"--synthetic", "--drives", "2", "--png", png, "--set", "Datafile Path=" + path("h.dat")},
                  "--png " + png + " is the agent's " + what + " " + named + "; give the PNG a name of its own");
  }
#endif
}

}  // namespace
