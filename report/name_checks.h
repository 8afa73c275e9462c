// What a drive's test start checks of every name its report will write (the table of its files,
// report/model/report_paths.h, the drives table's among them), so that no file of the report is
// lost at the test's end to a device or to a name the file system cannot take.
#pragma once

#include <string>

#include "report/model/report_paths.h"

namespace histogram {

// Why the report could not write one of the drive's files under its name, known at its test start
// as the data file's probe knows its own. Each gives the first such file's error message, naming
// the file, why and what to do, or empty when there is none.

// A name that Windows keeps for a device (with the Windows style): the data file's too, which is
// never probed then.
std::string reservedNameProblem(const DriveFiles& files, PlatformStyle style = kNativeStyle);
// A name too long for the file system where it goes, the temporary name of a file written aside
// included; but the data file's, whose probe says when it cannot be opened.
std::string tooLongNameProblem(const DriveFiles& files, PlatformStyle style = kNativeStyle);

}  // namespace histogram
