# Runs a test program of the native build from the Windows suite: PROGRAM, then ARGUMENTS (a list).
if(NOT EXISTS "${PROGRAM}")
  message(FATAL_ERROR "${PROGRAM} is missing: this test compares the Windows build with the native one; build "
                      "the native preset first (cmake --preset native && cmake --build --preset native)")
endif()
execute_process(COMMAND "${PROGRAM}" ${ARGUMENTS} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed (${status})")
endif()
