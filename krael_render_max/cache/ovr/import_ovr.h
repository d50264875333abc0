#pragma once

#include "cache/import_result.h"

class CindraFrameData;

/// Reads one .ovr file, under a shared lock, into `frame`. Grid channels stay compressed until first use.
/// `mapping` is a channel-mapping string, or null to keep the frame's. Unless `openWithoutWaiting`, a file that the
/// simulator is still creating is waited for. Never throws; a damaged file leaves the frame without grid data.
ImportResult ImportOvr(const char* path, CindraFrameData* frame, bool openWithoutWaiting, bool headerOnly,
                       const char* mapping);
