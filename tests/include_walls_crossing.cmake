# The wall check on a small source folder of its own with eight includes that cross walls: the
# agent's code reaching into trelvane-sim, the clock reaching up into the drive record that is
# made of it (which the record's own source may include), the record reaching the host's
# declarations (the recording takes plain values), trelvane-sim's system room reaching up into
# the program, trelvane-sim reaching into the agent's code, one renderer of the report including
# another, a renderer reading the drive record, and the report model reaching up into a renderer.
# A renderer's own header and its folder's helper are no crossing. The check must fail, naming
# each.
# Run with -DSCRATCH_PARENT=<a folder for the scratch source> -DCHECK=<include_walls.cmake>.
string(RANDOM LENGTH 8 suffix)
set(source ${SCRATCH_PARENT}/include_walls_crossing.${suffix})
file(WRITE ${source}/capture/timing.cpp "#include \"capture/timing.h\"\n#include \"harness/sim/run.h\"\n")
file(WRITE ${source}/capture/timing.h "#pragma once\n")
file(WRITE ${source}/capture/drive_timing.h "#pragma once\n#include \"capture/timing.h\"\n")
file(WRITE ${source}/capture/drive_timing.cpp "#include \"drive_timing.h\"\n#include \"host/trelvane.h\"\n")
file(WRITE ${source}/capture/clock.cpp "#include \"capture/timing.h\"\n#include \"capture/drive_timing.h\"\n")
file(WRITE ${source}/harness/sim/run.h "#pragma once\n#include \"host/trelvane.h\"\n")
file(WRITE ${source}/host/trelvane.h "#pragma once\n")
file(WRITE ${source}/harness/sim/os/console_posix.cpp "#include \"sim/run.h\"\n")
file(WRITE ${source}/harness/sim/run.cpp "#include \"sim/run.h\"\n#include \"capture/timing.h\"\n")
file(WRITE ${source}/report/model/report_model.h "#pragma once\n#include \"capture/drive_timing.h\"\n")
file(WRITE ${source}/report/model/report_model.cpp "#include \"report_model.h\"\n#include \"report/page/drive_page.h\"\n")
file(WRITE ${source}/report/files/gnuplot_text.h "#pragma once\n")
file(WRITE ${source}/report/files/timeline_files.h "#pragma once\n#include \"report/model/report_model.h\"\n")
file(WRITE ${source}/report/files/qos_files.cpp
  "#include \"qos_files.h\"\n#include \"report/files/gnuplot_text.h\"\n#include \"report/files/timeline_files.h\"\n")
file(WRITE ${source}/report/files/qos_files.h "#pragma once\n")
file(WRITE ${source}/report/page/drive_page.h "#pragma once\n#include \"report/model/report_model.h\"\n")
file(WRITE ${source}/report/page/drive_page.cpp "#include \"drive_page.h\"\n#include \"capture/drive_timing.h\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${source} -P ${CHECK}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(REMOVE_RECURSE ${source})
set(expected
  "capture/clock.cpp: #include \"capture/drive_timing.h\" (capture/drive_timing.h) crosses a wall: capture/ may include only capture/, rules/, platform/ but not capture/drive_timing.h"
  "capture/drive_timing.cpp: #include \"host/trelvane.h\" (host/trelvane.h) crosses a wall: capture/drive_timing. may include only capture/, rules/, platform/"
  "capture/timing.cpp: #include \"harness/sim/run.h\" (harness/sim/run.h) crosses a wall: capture/ may include only capture/, rules/, platform/ but not capture/drive_timing.h"
  "harness/sim/os/console_posix.cpp: #include \"sim/run.h\" (harness/sim/run.h) crosses a wall: harness/sim/os/ may include only harness/sim/os/, rules/"
  "harness/sim/run.cpp: #include \"capture/timing.h\" (capture/timing.h) crosses a wall: harness/sim/ may include only harness/sim/, harness/host/, harness/shared/, host/, rules/"
  "report/files/qos_files.cpp: #include \"report/files/timeline_files.h\" (report/files/timeline_files.h) crosses a wall: report/files/ may include only report/files/gnuplot_text.h, report/model/, capture/, rules/, platform/ but not capture/drive_timing.h, capture/timeline.h, capture/histogram_log.h"
  "report/page/drive_page.cpp: #include \"capture/drive_timing.h\" (capture/drive_timing.h) crosses a wall: report/page/ may include only report/page/escaping.h, report/page/page_frame.h, report/page/figures_json.h, report/page/page_assets.h, report/model/, capture/, rules/, platform/ but not capture/drive_timing.h, capture/timeline.h, capture/histogram_log.h"
  "report/model/report_model.cpp: #include \"report/page/drive_page.h\" (report/page/drive_page.h) crosses a wall: report/model/ may include only report/model/, capture/, rules/, platform/, host/")
if(status EQUAL 0)
  message(FATAL_ERROR "The wall check passed a source whose includes cross walls:\n${output}")
endif()
foreach(line IN LISTS expected)
  string(FIND "${output}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The wall check did not name:\n  ${line}\nIt said:\n${output}")
  endif()
endforeach()
string(REGEX MATCHALL "crosses a wall" named "${output}")
list(LENGTH named count)
if(NOT count EQUAL 8)
  message(FATAL_ERROR "The wall check named ${count} crossings, not 8:\n${output}")
endif()
