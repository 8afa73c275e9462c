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
