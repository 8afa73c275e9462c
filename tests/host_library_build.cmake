# Builds the agent module alone against a host library given by HISTOGRAM_HOST_INCLUDE_DIR and
# HISTOGRAM_HOST_LIBRARY, in a build folder of its own: the stand-in's headers (copied elsewhere,
# as a host's would be) and its built library play the host's. Checks that only the agent's
# targets exist there, that its sources read the given headers, and that the module exports what
# it should and loads in trelvane-sim.
# Run with -DSOURCE_DIR, -DSCRATCH_PARENT, -DHOST_LIBRARY, -DSIM, -DNM, -DGENERATOR,
# -DMAKE_PROGRAM, -DCXX_COMPILER, -DCXX_FLAGS, -DMODULE_LINKER_FLAGS.
string(RANDOM LENGTH 8 suffix)
set(scratch ${SCRATCH_PARENT}/host_library_build.${suffix})
if(EXISTS ${scratch})
  message(FATAL_ERROR "${scratch} exists already: remove it and run again")
endif()
set(include_dir ${scratch}/host_sdk/include)
file(GLOB headers ${SOURCE_DIR}/host/*.h)
file(COPY ${headers} DESTINATION ${include_dir})
set(build ${scratch}/build)
# The CMake file API's code model: every target the build folder defines.
file(WRITE ${build}/.cmake/api/v1/query/codemodel-v2 "")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}); its folder is kept: ${scratch}\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

run("configuring against the host" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G ${GENERATOR}
  -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
  "-DCMAKE_MODULE_LINKER_FLAGS=${MODULE_LINKER_FLAGS}" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
  -DHISTOGRAM_HOST_INCLUDE_DIR=${include_dir} -DHISTOGRAM_HOST_LIBRARY=${HOST_LIBRARY})

file(GLOB index ${build}/.cmake/api/v1/reply/index-*.json)
file(READ "${index}" json)
string(JSON codemodel GET "${json}" reply codemodel-v2 jsonFile)
file(READ ${build}/.cmake/api/v1/reply/${codemodel} json)
string(JSON targetCount LENGTH "${json}" configurations 0 targets)
set(targets "")
math(EXPR last "${targetCount} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${json}" configurations 0 targets ${i} name)
  list(APPEND targets ${name})
endforeach()
list(SORT targets)
if(NOT targets STREQUAL "histogram_objects;histogram_rules;trelvane_histogram")
  message(FATAL_ERROR "A build against the host defines the targets ${targets}; expected only "
                      "histogram_objects, histogram_rules and trelvane_histogram (${scratch})")
endif()
if(EXISTS ${build}/CTestTestfile.cmake)
  message(FATAL_ERROR "A build against the host has tests: ${build}/CTestTestfile.cmake")
endif()

# The headers as "host/<name>" come from the given folder, ahead of this source's own host/.
file(READ ${build}/compile_commands.json commands)
string(FIND "${commands}" "-I${build}/host_headers -I${SOURCE_DIR} " order)
if(order EQUAL -1)
  string(REGEX MATCH "\"command\": [^\n]*" first "${commands}")
  message(FATAL_ERROR "The agent's sources do not read the host's headers ahead of the source folder (${scratch}):\n${first}")
endif()
foreach(header IN LISTS headers)
  get_filename_component(name ${header} NAME)
  file(READ ${build}/host_headers/host/${name} forwarder)
  string(FIND "${forwarder}" "\n#include \"${include_dir}/${name}\"\n" forwarded)
  if(forwarded EQUAL -1)
    message(FATAL_ERROR "host/${name} in ${build}/host_headers does not forward to ${include_dir}/${name}:\n${forwarder}")
  endif()
endforeach()

run("building against the host" ${CMAKE_COMMAND} --build ${build})
set(module ${build}/trelvane_histogram.so)
if(NOT EXISTS ${module})
  message(FATAL_ERROR "A build against the host made no ${module} (${scratch})")
endif()
run("checking the exports" ${CMAKE_COMMAND} -DMODULE=${module} -DNM=${NM} -P ${CMAKE_CURRENT_LIST_DIR}/check_exports.cmake)
run("loading the module" ${SIM} --agent ${module} --list-options)
string(FIND "${output}" "agent ${module}\n" named)
string(FIND "${output}" "\"Sampling Resolution\"" listed)
if(NOT named EQUAL 0 OR listed EQUAL -1)
  message(FATAL_ERROR "trelvane-sim --agent ${module} --list-options did not list the agent's options (${scratch}):\n${output}")
endif()
file(REMOVE_RECURSE ${scratch})
