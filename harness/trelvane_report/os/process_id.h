// This process's number, for the names that files are written under before they are renamed.
#pragma once

namespace trelvane_report {

unsigned long processId();

}  // namespace trelvane_report
