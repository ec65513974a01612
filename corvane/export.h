// Symbol visibility of corvane's public interface: exported from the shared library
// (corvane.dll / libcorvane.so), imported by the host that links it.
#pragma once

#if defined(_WIN32)
#if defined(CORVANE_BUILDING)
#define CORVANE_API __declspec(dllexport)
#else
#define CORVANE_API __declspec(dllimport)
#endif
#else
#define CORVANE_API __attribute__((visibility("default")))
#endif
