// The system's own words for an error code, for messages that say why a call failed.
#pragma once

#include <string>

namespace sim {

// The system's message text with each of its inserts (%1 to %99, with or without a !format!),
// which the call that failed would have filled, made `subject`: no "%1" reaches a message.
std::string withInsertsFilled(const std::string& text, const std::string& subject);

#if defined(_WIN32)
// The system's words for a Windows error code and the code, e.g. "Access is denied (error 5)";
// `subject` names what the call was about (a path, a program), where the words leave it a place.
std::string systemErrorText(unsigned long code, const std::string& subject = "the file");
#endif

}  // namespace sim
