# What the agent module exports, sorted: its entry point, undecorated, and the seven accessors
# under their decorated names. Included by the export checks of both builds.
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

# Fails unless `exported` (a list) is exactly the expected exports.
function(check_exports module exported)
  list(SORT exported)
  if(NOT exported STREQUAL expected_exports)
    message(FATAL_ERROR "${module} exports\n  ${exported}\nexpected\n  ${expected_exports}")
  endif()
endfunction()
