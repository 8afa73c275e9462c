cmake_minimum_required(VERSION 3.20)
# Checks the export table of an agent DLL built with MSVC (or clang-cl): its entry point,
# undecorated, and the seven accessors under MSVC's decorated names, and nothing else.
# Run with -DMODULE=<the DLL> -DLISTER=<dumpbin or llvm-objdump>; with -DREMOVE_ON_FAILURE=ON a
# DLL that fails is removed, so that the next build makes it again rather than keeping it.
get_filename_component(lister "${LISTER}" NAME_WE)
string(TOLOWER "${lister}" lister)
if(lister STREQUAL "dumpbin")
  execute_process(COMMAND ${LISTER} /nologo /exports ${MODULE} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  # "ordinal hint RVA name" rows, after that heading and before the summary; a row may go on
  # with "= symbol (signature)".
  set(heading "ordinal hint RVA")
  set(row "\n +[0-9]+ +[0-9A-Fa-f]+ +[0-9A-Fa-f]+ +[^ \n]+")
  set(before_name "^\n +[0-9]+ +[0-9A-Fa-f]+ +[0-9A-Fa-f]+ +")
else()
  execute_process(COMMAND ${LISTER} -p ${MODULE} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  # "Ordinal RVA Name" rows after the export table's heading, the RVA in hex with 0x.
  set(heading "Export Table:")
  set(row "\n +[0-9]+ +0x[0-9A-Fa-f]+ +[^ \n]+")
  set(before_name "^\n +[0-9]+ +0x[0-9A-Fa-f]+ +")
endif()
if(failed)
  message(FATAL_ERROR "${LISTER} could not read ${MODULE}")
endif()

string(FIND "${listing}" "${heading}" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${MODULE} has no export table (${LISTER} shows no \"${heading}\")")
endif()
string(SUBSTRING "${listing}" ${start} -1 exportPart)
string(FIND "${exportPart}" "\n  Summary" end)
if(NOT end EQUAL -1)
  string(SUBSTRING "${exportPart}" 0 ${end} exportPart)
endif()
string(REGEX MATCHALL "${row}" rows "${exportPart}")
set(exported "")
foreach(entry IN LISTS rows)
  string(REGEX REPLACE "${before_name}" "" name "${entry}")
  list(APPEND exported "${name}")
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/../expected_exports.cmake)
list(SORT exported)
if(NOT exported STREQUAL expected_msvc_exports AND REMOVE_ON_FAILURE)
  file(REMOVE "${MODULE}")
  message(STATUS "removed ${MODULE}: its exports are not the agent's")
endif()
check_exports("${MODULE}" "${exported}" expected_msvc_exports)
message(STATUS "exports: ${exported}")
