// Export and import markers shared by the host library and the agent module.
#pragma once

#if defined(_WIN32)
#define TRELVANE_EXPORT __declspec(dllexport)
#define TRELVANE_IMPORT __declspec(dllimport)
#else
#define TRELVANE_EXPORT __attribute__((visibility("default")))
#define TRELVANE_IMPORT __attribute__((visibility("default")))
#endif

// The host library's own classes: exported by the host library, imported by everyone else.
#if defined(TRELVANE_BUILDING_HOST)
#define TRELVANE_HOST_API TRELVANE_EXPORT
#else
#define TRELVANE_HOST_API TRELVANE_IMPORT
#endif

// What the agent module exports: its entry point and the queue and buffer accessors.
#if defined(TRELVANE_BUILDING_AGENT)
#define TRELVANE_AGENT_API TRELVANE_EXPORT
#else
#define TRELVANE_AGENT_API TRELVANE_IMPORT
#endif
