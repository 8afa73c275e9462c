# The wall check on a small source folder of its own with four includes that cross walls: the
# agent's code reaching into trelvane-sim, the clock reaching up into the drive record that is
# made of it (which the record's own source may include), trelvane-sim's system room reaching up
# into the program, and trelvane-sim reaching into the agent's code. The check must fail, naming
# each.
# Run with -DSCRATCH_PARENT=<a folder for the scratch source> -DCHECK=<include_walls.cmake>.
string(RANDOM LENGTH 8 suffix)
set(source ${SCRATCH_PARENT}/include_walls_crossing.${suffix})
file(WRITE ${source}/capture/timing.cpp "#include \"capture/timing.h\"\n#include \"harness/sim/run.h\"\n")
file(WRITE ${source}/capture/timing.h "#pragma once\n")
file(WRITE ${source}/capture/drive_timing.h "#pragma once\n#include \"capture/timing.h\"\n")
file(WRITE ${source}/capture/drive_timing.cpp "#include \"drive_timing.h\"\n")
file(WRITE ${source}/capture/clock.cpp "#include \"capture/timing.h\"\n#include \"capture/drive_timing.h\"\n")
file(WRITE ${source}/harness/sim/run.h "#pragma once\n#include \"host/trelvane.h\"\n")
file(WRITE ${source}/host/trelvane.h "#pragma once\n")
file(WRITE ${source}/harness/sim/os/console_posix.cpp "#include \"sim/run.h\"\n")
file(WRITE ${source}/harness/sim/run.cpp "#include \"sim/run.h\"\n#include \"capture/timing.h\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${source} -P ${CHECK}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(REMOVE_RECURSE ${source})
set(expected
  "capture/clock.cpp: #include \"capture/drive_timing.h\" (capture/drive_timing.h) crosses a wall: capture/ may include only capture/, rules/, platform/, host/ but not capture/drive_timing.h"
  "capture/timing.cpp: #include \"harness/sim/run.h\" (harness/sim/run.h) crosses a wall: capture/ may include only capture/, rules/, platform/, host/ but not capture/drive_timing.h"
  "harness/sim/os/console_posix.cpp: #include \"sim/run.h\" (harness/sim/run.h) crosses a wall: harness/sim/os/ may include only harness/sim/os/, rules/"
  "harness/sim/run.cpp: #include \"capture/timing.h\" (capture/timing.h) crosses a wall: harness/sim/ may include only harness/sim/, harness/host/, harness/shared/, host/, rules/")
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
if(NOT count EQUAL 4)
  message(FATAL_ERROR "The wall check named ${count} crossings, not 4:\n${output}")
endif()
