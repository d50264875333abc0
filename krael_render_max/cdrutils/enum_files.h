#pragma once

#include "cdrutils/frame_pattern.h"
#include "cdrutils/string.h"
#include "kutils/file.h"

#include <cstdint>

namespace CindraEnum {

enum class EnumMode {
    AnyName,        ///< Every file that the pattern lists and whose frame can be read.
    ExactName,      ///< Files that are named as the pattern would name their frame; for nearest-frame searches.
    RequestedFrame, ///< Only the requested frame's file.
};

/// Finds the file of a frame, or of the frame nearest to it, among the files of a cache.
class EnumFiles {
public:
    EnumFiles(std::int32_t frame, bool exactFrame) : requestedFrame(frame), exact(exactFrame) {}
    virtual ~EnumFiles() = default;

    /// Called at the start of each enumeration.
    virtual void begin(const char* /*pattern*/, EnumMode /*mode*/) {}
    /// Offered every candidate. Keeps the best; of two equally near files, the first.
    virtual void onFile(std::int32_t frame, const char* path);

    /// Offers the files of `pattern` to onFile(). A pattern without a placeholder in its file name is a one-file cache:
    /// it becomes `bestPath` if it exists, and `bestFrame` stays kNoFrame. An .ovr cache is also found when its numbers
    /// lack the pattern's padding. False when there was nothing to look at; after true `bestPath` may still be empty.
    bool enumerate(const char* pattern, EnumMode mode);

    CDRUtils::CdrString bestPath;
    std::int32_t bestFrame = CDRUtils::kNoFrame;
    std::int32_t requestedFrame;
    bool exact; ///< Once a file is held, only the requested frame replaces it.

private:
    bool offerSingleFile(const char* path);
    void offerRequestedFrame(const char* pattern);
    bool offerAllFrames(const char* pattern, EnumMode mode);
    void offer(std::int32_t frame, const char* path);
};

/// Fills `out` with the paths that match `wildcardPath`.
void listFiles(const char* wildcardPath, KUtils::StringList& out);

} // namespace CindraEnum
