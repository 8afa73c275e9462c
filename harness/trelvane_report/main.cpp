// trelvane-report: compares two runs, or puts a lab's drives in one view, from the agent's files.
#include <cstdio>
#include <string>
#include <vector>

#include "trelvane_report/program.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return trelvane_report::runReportProgram(arguments, stdout, stderr);
}
