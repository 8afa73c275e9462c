// Renders the agent's plot command file to a PNG with gnuplot.
#pragma once

#include <string>
#include <vector>

namespace sim {

// gnuplot's arguments (the program first) that draw `plotPath` into `pngPath`; empty with
// `error` set when a path cannot be handed to gnuplot safely.
std::vector<std::string> pngRenderArguments(const std::string& plotPath, const std::string& pngPath,
                                            std::string& error);

// Where the exceedance plot is drawn beside the PNG: its name without ".png", then ".exceedance.png".
std::string exceedancePngPath(const std::string& pngPath);

// Runs gnuplot and waits for it; returns an empty text, or what went wrong and what to do.
std::string renderPng(const std::string& plotPath, const std::string& pngPath);

}  // namespace sim
