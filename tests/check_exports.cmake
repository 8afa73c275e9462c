# Checks that the agent module exports exactly its entry point and the seven accessors.
# Run with -DMODULE=<path> -DNM=<nm>.
execute_process(COMMAND ${NM} -D --defined-only ${MODULE} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read ${MODULE}")
endif()
string(REGEX MATCHALL "[^ \n]+\n" names "${listing}")
set(exported "")
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  list(APPEND exported "${name}")
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/expected_exports.cmake)
check_exports("${MODULE}" "${exported}")
