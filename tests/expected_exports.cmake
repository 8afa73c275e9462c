# What the agent module exports, sorted: its entry point, undecorated, and the seven accessors
# under their decorated names, in GCC's form (the native and the mingw-w64 builds) and in MSVC's
# (a Visual Studio build). Included by the export checks of every build.
set(expected_exports
  _ZN8trelvane12FreeTagQueue20lockTargetQueueDepthEv
  _ZN8trelvane12FreeTagQueue22unlockTargetQueueDepthEv
  _ZNK8trelvane12FreeTagQueue13getQueueDepthEv
  _ZNK8trelvane12FreeTagQueue16getMaxQueueDepthEv
  _ZNK8trelvane12FreeTagQueue16targetQueueDepthEv
  _ZNK8trelvane12FreeTagQueue24targetQueueDepthIsLockedEv
  _ZNK8trelvane12TaggedBuffer12isSharedModeEv
  initAgent)
list(SORT expected_exports)
set(expected_msvc_exports
  ?getMaxQueueDepth@FreeTagQueue@trelvane@@QEBAIXZ
  ?getQueueDepth@FreeTagQueue@trelvane@@QEBAIXZ
  ?isSharedMode@TaggedBuffer@trelvane@@QEBA_NXZ
  ?lockTargetQueueDepth@FreeTagQueue@trelvane@@QEAAXXZ
  ?targetQueueDepth@FreeTagQueue@trelvane@@QEBAIXZ
  ?targetQueueDepthIsLocked@FreeTagQueue@trelvane@@QEBA_NXZ
  ?unlockTargetQueueDepth@FreeTagQueue@trelvane@@QEAAXXZ
  initAgent)
list(SORT expected_msvc_exports)

# Fails unless `exported` (a list) is exactly the expected exports: `expected_exports`, or the
# list whose name is given third.
function(check_exports module exported)
  set(expected ${expected_exports})
  if(ARGC GREATER 2)
    set(expected ${${ARGV2}})
  endif()
  list(SORT exported)
  if(NOT exported STREQUAL expected)
    message(FATAL_ERROR "${module} exports\n  ${exported}\nexpected\n  ${expected}")
  endif()
endfunction()
