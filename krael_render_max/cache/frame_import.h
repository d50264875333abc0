#pragma once

#include "cache/import_result.h"

class CindraFrameData;

/// Reads the header of an .ovr, .f3d or .vdb file: everything but the grids' values.
ImportResult importCacheInfo(const char* path, CindraFrameData* frame, const char* mapping);
