#pragma once

#include "cache/import_result.h"
#include "cdrutils/array.h"
#include "cdrutils/string.h"
#include "kutils/critical_section.h"
#include "kutils/vector.h"

class CindraFrameData;

/// The loaded frames of the process, in no order. It owns them; each carries its own reference count.
class FrameDataArray : public CDRUtils::CdrArray<CindraFrameData*> {
public:
    FrameDataArray() = default;
    FrameDataArray(const FrameDataArray&) = delete;
    FrameDataArray& operator=(const FrameDataArray&) = delete;

    /// Deletes the frames that nobody released, with a warning for each.
    ~FrameDataArray() override;
};

/// Guards the registry and the frames' reference counts within this module.
KUtils::CriticalSection& getFrameDataLock();

/// Makes this module use the main plug-in's registry, or with null one of its own.
void setFrameDataArray(FrameDataArray* registry);

FrameDataArray* getFrameDataArray();

/// Takes a reference to a frame, registering it first when it is not registered; `isNew` spares the search.
/// Returns the frame, or null when the registry cannot grow, in which case the caller still owns it.
CindraFrameData* acquireFrameData(CindraFrameData* frame, bool isNew);

/// Gives a reference back. The last one deletes the frame. Null and unregistered frames are ignored.
void releaseFrameData(CindraFrameData* frame);

/// Releases the frame in `slot` and leaves null there.
void releaseAndClear(CindraFrameData*& slot);

/// The file of a frame, or unless `exact` of the nearest frame that has one. Empty when there is none.
CDRUtils::CdrString findCacheFile(const char* pattern, int frame, bool exact);

/// Which file loadCacheFrame() is to take, and how.
struct CacheFileRequest {
    int frame = 0;
    const char* pattern = nullptr; ///< A path with a placeholder for the frame number.
    const char* mapping = nullptr; ///< The channel-mapping string.
    bool exact = true;             ///< False takes the nearest frame that has a file.
    bool openWithoutWaiting = true;
    bool releasePrevious = true; ///< False leaves the reference that the slot held to the caller.
    bool notShareable = false;   ///< Reads a private copy, which the caller may change.
    bool headerOnly = false;
};

/// Puts a reference to the requested frame into `slot`, or null on failure. A registered frame is reused when it came
/// from the same, unchanged file with the same mapping.
ImportResult loadCacheFrame(CindraFrameData*& slot, const CacheFileRequest& request);

/// Replaces the frame in `slot` by a new, registered one without channels or particles. Its transform takes object
/// space to cells of `cellSize` standing on the origin, or when `normalized` a unit cube around the origin to the grid.
bool createEmptyFrameData(CindraFrameData*& slot, const KUtils::Vector& resolution, float cellSize, bool normalized);
