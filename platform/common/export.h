#pragma once

// Every symbol is private to its module unless it is marked with one of these.
#ifdef _WIN32
#define CINDRA_EXPORT __declspec(dllexport)
#define CINDRA_IMPORT __declspec(dllimport)
#else
#define CINDRA_EXPORT __attribute__((visibility("default")))
#define CINDRA_IMPORT __attribute__((visibility("default")))
#endif
