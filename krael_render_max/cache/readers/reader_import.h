#pragma once

#include "cache/import_result.h"

class CindraFrameData;

namespace KUtils {
class ThreadManager;
}

/// Resets `frame` and reads a Field3D file into it through the reader library.
/// `mapping` is a channel-mapping string that names at least one grid.
ImportResult importF3DFrame(const char* path, CindraFrameData* frame, const char* mapping, bool headerOnly);

/// The same for an OpenVDB file. Without a mapping the library chooses the grids by their names.
ImportResult importVDBFrame(const char* path, CindraFrameData* frame, const char* mapping, bool headerOnly,
                            KUtils::ThreadManager* threadManager);
