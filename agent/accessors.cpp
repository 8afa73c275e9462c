// The host's queue and buffer accessors, exported from this module for the host's other modules.
#include "host/trelvane.h"

namespace trelvane {

unsigned int FreeTagQueue::getMaxQueueDepth() const { return maxQueueDepth_; }
unsigned int FreeTagQueue::getQueueDepth() const { return queueDepth_; }
unsigned int FreeTagQueue::targetQueueDepth() const { return targetQueueDepth_; }
bool FreeTagQueue::targetQueueDepthIsLocked() const { return targetDepthLocked_; }
void FreeTagQueue::lockTargetQueueDepth() { targetDepthLocked_ = true; }
void FreeTagQueue::unlockTargetQueueDepth() { targetDepthLocked_ = false; }

bool TaggedBuffer::isSharedMode() const { return sharedMode_; }

}  // namespace trelvane
