cmake_minimum_required(VERSION 3.20)
# Checks the PE tables of the agent DLL: it exports exactly its entry point, undecorated, and
# the seven accessors, and imports from nothing but Windows' own DLLs and the host library (no
# C++ or threads run-time DLL of the compiler).
# Run with -DMODULE=<path> -DOBJDUMP=<the cross toolchain's objdump>.
execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} could not read ${MODULE}")
endif()

# Export names follow the "[Ordinal/Name Pointer] Table" line as "[   n] name".
string(FIND "${listing}" "[Ordinal/Name Pointer] Table" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${MODULE} has no export name table")
endif()
string(SUBSTRING "${listing}" ${start} -1 exportPart)
string(REGEX MATCHALL "\n[ \t]*\\[ *[0-9]+\\] [^\n]+" rows "${exportPart}")
set(exported "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^\n[ \t]*\\[ *[0-9]+\\] " "" name "${row}")
  string(STRIP "${name}" name)
  list(APPEND exported "${name}")
endforeach()
list(SORT exported)
set(expected
  _ZN8trelvane12FreeTagQueue20lockTargetQueueDepthEv
  _ZN8trelvane12FreeTagQueue22unlockTargetQueueDepthEv
  _ZNK8trelvane12FreeTagQueue13getQueueDepthEv
  _ZNK8trelvane12FreeTagQueue16getMaxQueueDepthEv
  _ZNK8trelvane12FreeTagQueue16targetQueueDepthEv
  _ZNK8trelvane12FreeTagQueue24targetQueueDepthIsLockedEv
  _ZNK8trelvane12TaggedBuffer12isSharedModeEv
  initAgent)
list(SORT expected)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "${MODULE} exports\n  ${exported}\nexpected\n  ${expected}")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" importRows "${listing}")
set(imported "")
foreach(row IN LISTS importRows)
  string(REGEX REPLACE "^DLL Name: " "" name "${row}")
  string(STRIP "${name}" name)
  string(TOLOWER "${name}" name)
  list(APPEND imported "${name}")
endforeach()
list(REMOVE_DUPLICATES imported)
list(SORT imported)
if(NOT "trelvane_host.dll" IN_LIST imported)
  message(FATAL_ERROR "${MODULE} does not import the host library: ${imported}")
endif()
# Windows' own DLLs that a mingw-w64 build may use.
set(allowed kernel32.dll msvcrt.dll trelvane_host.dll)
foreach(name IN LISTS imported)
  if(NOT name IN_LIST allowed AND NOT name MATCHES "^api-ms-win-")
    message(FATAL_ERROR "${MODULE} imports ${name}; it may import only ${allowed}")
  endif()
endforeach()
message(STATUS "exports: ${exported}\nimports: ${imported}")
