# The emulator's COM and LPT ports mapped to plain files of the build before the tests start, so
# that whatever spelling of a port's name a test gives, nothing it writes can reach a real device:
# the port's file shows what was written to it. Each port is named in the prefix's registry (the
# emulator's own mapping of ports) and as a link of its device folder.
# Run with -DEMULATOR=<the emulator's command, its WINEPREFIX=... among it> -DPORTS=<a folder>.
set(prefix "")
foreach(part IN LISTS EMULATOR)
  if(part MATCHES "^WINEPREFIX=(.*)$")
    set(prefix "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(prefix STREQUAL "")
  message(FATAL_ERROR "The emulator's command (${EMULATOR}) names no WINEPREFIX, whose ports could be mapped")
endif()
file(REMOVE_RECURSE ${PORTS})
file(MAKE_DIRECTORY ${PORTS} ${prefix}/dosdevices)
set(registry "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\n")
foreach(kind com lpt)
  foreach(number RANGE 1 9)
    set(port ${kind}${number})
    string(TOUPPER ${port} name)
    file(TOUCH ${PORTS}/${port})
    string(APPEND registry "\"${name}\"=\"${PORTS}/${port}\"\n")
    file(REMOVE ${prefix}/dosdevices/${port})
    file(CREATE_LINK ${PORTS}/${port} ${prefix}/dosdevices/${port} SYMBOLIC)
  endforeach()
endforeach()
# One import of the registry's values, read by the emulator as a file of its Z: drive.
file(WRITE ${PORTS}/ports.reg "${registry}")
string(REPLACE "/" "\\" windowsPath "Z:${PORTS}/ports.reg")
execute_process(COMMAND ${EMULATOR} regedit /S ${windowsPath}
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE error TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Could not map the ports to ${PORTS} in the registry of the prefix ${prefix}: ${status} ${error}")
endif()
message(STATUS "COM1-9 and LPT1-9 of ${prefix} are the files of ${PORTS}")
