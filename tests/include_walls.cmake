# The walls between the source folders: each folder's quoted includes may reach only the folders
# listed for it. A header is found as the compiler finds it: beside the file, then (for the
# harness) under harness/, then under the source folder; a file of a folder without a rule, or an
# include that names no file of the source, fails too. Fails naming every include that crosses a
# wall. Run with -DSOURCE_DIR=<the source folder>.
#
# The agent's folders depend only downward (agent/ on report/, report/ on capture/, all on
# rules/, platform/ and host/, and agent/ and report/ on host/: capture/ records plain values and
# includes no host header); rules/, platform/ and host/ on nothing of ours. A reach that starts
# with "-" is shut off inside the rest: within capture/, the drive record (drive_timing) is above
# the counters, the clock and the timeline it is made of, and none of them includes it. A file may
# always include its own header (its name with .h).
#
# report/ has three floors: the sequence and the steps that write files (report/ itself) over the
# renderers of the files and pages (report/files/, report/page/) over the report model
# (report/model/), the one part that reads the drive record. A renderer includes no other renderer,
# only its folder's helpers named here, the model, and none of the record's headers; the model
# includes nothing of the floors above it. The stand-in host and trelvane-sim see the agent as a
# host does: host/, and nothing of agent/, capture/, report/ or platform/; trelvane-sim follows the
# rules of names and JSON that the agent follows, rules/, written once. Inside trelvane-sim, os/
# (what touches the system, one file per OS) is below everything but rules/.
# trelvane-report reads the agent's files alone: harness/trelvane_report/ sees none of the agent's
# folders but rules/, and its os/ nothing above it but the shown form of a path.
set(walls
  "host/:host/"
  "platform/:platform/"
  "rules/:rules/"
  "capture/:capture/ rules/ platform/ -capture/drive_timing.h"
  "capture/drive_timing.:capture/ rules/ platform/"
  "report/model/:report/model/ capture/ rules/ platform/ host/"
  "report/files/:report/files/gnuplot_text.h report/model/ capture/ rules/ platform/ -capture/drive_timing.h -capture/timeline.h -capture/histogram_log.h"
  "report/page/:report/page/escaping.h report/page/page_frame.h report/page/figures_json.h report/page/page_assets.h report/model/ capture/ rules/ platform/ -capture/drive_timing.h -capture/timeline.h -capture/histogram_log.h"
  "report/:report/ capture/ rules/ platform/ host/"
  "agent/:agent/ report/ capture/ rules/ platform/ host/"
  "harness/shared/:harness/shared/"
  "harness/host/:harness/host/ harness/shared/ host/"
  "harness/sim/os/:harness/sim/os/ rules/"
  "harness/sim/command_line/:harness/sim/command_line/ harness/shared/ rules/"
  "harness/sim/command_sources/:harness/sim/command_sources/ harness/sim/command_line/ harness/sim/os/ harness/shared/ rules/"
  "harness/sim/path_checks/:harness/sim/path_checks/ harness/sim/command_line/ harness/sim/os/ rules/"
  "harness/sim/drives/:harness/sim/drives/ harness/sim/command_sources/ harness/sim/command_line/ harness/sim/os/ harness/host/ host/ rules/"
  "harness/sim/outcome/:harness/sim/outcome/ harness/sim/drives/ harness/sim/command_sources/ harness/sim/command_line/ harness/sim/os/ harness/host/ host/ rules/"
  "harness/sim/png/:harness/sim/png/ harness/sim/outcome/ harness/sim/path_checks/ harness/sim/drives/ harness/sim/command_sources/ harness/sim/command_line/ harness/sim/os/ harness/host/ host/ rules/"
  "harness/sim/:harness/sim/ harness/host/ harness/shared/ host/ rules/"
  "harness/trelvane_report/os/:harness/trelvane_report/os/ harness/trelvane_report/inputs/shown_path.h"
  "harness/trelvane_report/:harness/trelvane_report/ harness/shared/ rules/")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "give -DSOURCE_DIR=<the source folder>")
endif()

# The rule of the file at `path` (relative to the source): the longest folder that holds it.
function(rule_of path folder_out allowed_out)
  set(best "")
  set(allowed "")
  foreach(wall IN LISTS walls)
    string(FIND "${wall}" ":" colon)
    string(SUBSTRING "${wall}" 0 ${colon} folder)
    math(EXPR rest "${colon} + 1")
    string(SUBSTRING "${wall}" ${rest} -1 reach)
    string(LENGTH "${folder}" length)
    string(LENGTH "${best}" bestLength)
    string(FIND "${path}" "${folder}" at)
    if(at EQUAL 0 AND length GREATER bestLength)
      set(best "${folder}")
      separate_arguments(allowed UNIX_COMMAND "${reach}")
    endif()
  endforeach()
  set(${folder_out} "${best}" PARENT_SCOPE)
  set(${allowed_out} "${allowed}" PARENT_SCOPE)
endfunction()

set(crossings "")
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/host/*.h ${SOURCE_DIR}/host/*.cpp
  ${SOURCE_DIR}/platform/*.h ${SOURCE_DIR}/platform/*.cpp
  ${SOURCE_DIR}/rules/*.h ${SOURCE_DIR}/rules/*.cpp
  ${SOURCE_DIR}/capture/*.h ${SOURCE_DIR}/capture/*.cpp
  ${SOURCE_DIR}/report/*.h ${SOURCE_DIR}/report/*.cpp
  ${SOURCE_DIR}/agent/*.h ${SOURCE_DIR}/agent/*.cpp
  ${SOURCE_DIR}/harness/*.h ${SOURCE_DIR}/harness/*.cpp)
list(SORT sources)
foreach(source IN LISTS sources)
  rule_of("${source}" folder allowed)
  if(folder STREQUAL "")
    string(APPEND crossings "\n  ${source}: its folder has no rule here; add one")
    continue()
  endif()
  get_filename_component(beside "${source}" DIRECTORY)
  set(search "${beside}")
  string(FIND "${source}" "harness/" inHarness)
  if(inHarness EQUAL 0)
    list(APPEND search "harness")
  endif()
  list(APPEND search ".")
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
    set(found "")
    foreach(root IN LISTS search)
      if(found STREQUAL "" AND EXISTS "${SOURCE_DIR}/${root}/${included}")
        file(RELATIVE_PATH found ${SOURCE_DIR} "${SOURCE_DIR}/${root}/${included}")
      endif()
    endforeach()
    if(found STREQUAL "")
      string(APPEND crossings "\n  ${source}: #include \"${included}\" names no file of the source")
      continue()
    endif()
    set(inside FALSE)
    string(REGEX REPLACE "\\.[^./]*$" "" sourceModule "${source}")
    if(found STREQUAL "${sourceModule}.h")
      set(inside TRUE)
    endif()
    set(reachable "")
    set(shut "")
    set(shutOff FALSE)
    foreach(reach IN LISTS allowed)
      if(reach MATCHES "^-(.*)")
        set(reach "${CMAKE_MATCH_1}")
        list(APPEND shut "${reach}")
        string(FIND "${found}" "${reach}" at)
        if(at EQUAL 0)
          set(shutOff TRUE)
        endif()
      else()
        list(APPEND reachable "${reach}")
        string(FIND "${found}" "${reach}" at)
        if(at EQUAL 0)
          set(inside TRUE)
        endif()
      endif()
    endforeach()
    if(shutOff)
      set(inside FALSE)
    endif()
    if(NOT inside)
      string(REPLACE ";" ", " reachable "${reachable}")
      set(except "")
      if(NOT shut STREQUAL "")
        string(REPLACE ";" ", " except "${shut}")
        set(except " but not ${except}")
      endif()
      string(APPEND crossings "\n  ${source}: #include \"${included}\" (${found}) crosses a wall: ${folder} may include "
        "only ${reachable}${except}")
    endif()
  endforeach()
endforeach()

if(NOT crossings STREQUAL "")
  message(FATAL_ERROR "Includes that cross the walls between the folders:${crossings}\n"
    "Move what both sides need into a folder both may include, or keep a copy on each side if it is a few lines.")
endif()
list(LENGTH sources count)
message(STATUS "The includes of ${count} files keep to their folders' walls")
