#include "trelvane_report/program.h"

namespace trelvane_report {

int runLab(const std::vector<std::string>&, std::FILE*, std::FILE* err) {
  std::fputs("trelvane-report lab: not built yet\n", err);
  return kBadInput;
}

}  // namespace trelvane_report
