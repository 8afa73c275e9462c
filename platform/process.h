// Starting a program that the agent leaves running.
#pragma once

#include "report/plotter.h"

namespace histogram::platform {

// Starts the command detached, with the caller's environment; true when it started.
bool startDetached(const PlotterCommand& command);

}  // namespace histogram::platform
