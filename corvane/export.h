/// \file
/// Symbol visibility of corvane's public interface: exported from the shared library
/// (corvane.dll / libcorvane.so), imported by the host that links it. The public headers
/// include this one before they use anything of C++20, so a host compiled below the language
/// level they need stops here, with one clear message, rather than deep inside a header.
#pragma once

// MSVC keeps __cplusplus at 199711L unless /Zc:__cplusplus is given; _MSVC_LANG has the level.
#if defined(_MSVC_LANG) ? _MSVC_LANG < 202002L : __cplusplus < 202002L
#error \
    "corvane needs C++20 or later: compile with -std=c++20 (MSVC: /std:c++20), or link the CMake target corvane::corvane, which asks for it"
#endif

/// Marks a name of corvane's interface: __declspec(dllexport) while corvane.dll is built,
/// __declspec(dllimport) in a host; default visibility in libcorvane.so.
#if defined(_WIN32)
#if defined(CORVANE_BUILDING)
#define CORVANE_API __declspec(dllexport)
#else
#define CORVANE_API __declspec(dllimport)
#endif
#else
#define CORVANE_API __attribute__((visibility("default")))
#endif
