// Which operating system's rules a style-dependent rule follows (path separator, default
// directory, case of names, plot header, plotter command line). Rules take the style as a
// parameter so that both are testable on either build; each build passes its own.
#pragma once

namespace rules {

enum class PlatformStyle { Windows, Posix };

#if defined(_WIN32)
constexpr PlatformStyle kNativeStyle = PlatformStyle::Windows;
#else
constexpr PlatformStyle kNativeStyle = PlatformStyle::Posix;
#endif

}  // namespace rules
