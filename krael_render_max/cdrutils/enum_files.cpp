#include "cdrutils/enum_files.h"

#include <cstdlib>

namespace CindraEnum {

using CDRUtils::CdrString;
using CDRUtils::expandFramePattern;
using CDRUtils::kUnknownFrame;

namespace {

bool mayLackPadding(const char* pattern)
{
    return CDRUtils::getFileExtension(pattern) == "ovr";
}

CdrString withoutPadding(const char* pattern)
{
    return expandFramePattern(pattern, kUnknownFrame, "#");
}

} // namespace

void listFiles(const char* wildcardPath, KUtils::StringList& out)
{
    if (!KUtils::listDirectory(out, wildcardPath))
        out.freeAll();
}

void EnumFiles::onFile(std::int32_t frame, const char* path)
{
    if (frame == kUnknownFrame)
        return;
    const auto distance = [this](std::int64_t from) { return std::abs(from - requestedFrame); };
    const bool isBetter = distance(frame) < distance(bestFrame) && (!exact || frame == requestedFrame);
    if (bestPath.empty() || isBetter) {
        bestFrame = frame;
        bestPath.assign(path);
    }
}

bool EnumFiles::enumerate(const char* pattern, EnumMode mode)
{
    if (!pattern)
        return false;
    begin(pattern, mode);
    if (!CDRUtils::hasFramePlaceholder(pattern + KUtils::folderOf(pattern).size()))
        return offerSingleFile(pattern);

    bestPath.truncate(0);
    if (mode != EnumMode::RequestedFrame)
        return offerAllFrames(pattern, mode);

    offerRequestedFrame(pattern);
    if (bestPath.empty() && mayLackPadding(pattern))
        offerRequestedFrame(withoutPadding(pattern).ptr());
    return true;
}

bool EnumFiles::offerSingleFile(const char* path)
{
    KUtils::StringList files;
    listFiles(path, files);
    if (files.count() == 0)
        return false;
    bestPath.assign(path);
    onFile(kUnknownFrame, path);
    return true;
}

void EnumFiles::offerRequestedFrame(const char* pattern)
{
    const CdrString wanted = expandFramePattern(pattern, requestedFrame);
    KUtils::StringList files;
    listFiles(wanted.ptr(), files);
    for (const char* file : files)
        if (files.count() == 1 || wanted == file)
            offer(requestedFrame, file);
}

bool EnumFiles::offerAllFrames(const char* pattern, EnumMode mode)
{
    const CdrString wildcard = expandFramePattern(pattern, kUnknownFrame, "*");
    KUtils::StringList files;
    listFiles(wildcard.ptr(), files);

    for (const char* file : files) {
        std::int32_t frame = CDRUtils::frameWrittenAs(file, pattern);
        if (frame == kUnknownFrame && (mode == EnumMode::AnyName || files.count() == 1))
            frame = CDRUtils::frameFromPattern(file, wildcard.ptr());
        offer(frame, file);
    }

    if (bestPath.empty() && mayLackPadding(pattern)) {
        const CdrString unpadded = withoutPadding(pattern);
        for (const char* file : files) {
            const std::int32_t frame = CDRUtils::frameWrittenAs(file, unpadded.ptr());
            offer(frame == kUnknownFrame && mode == EnumMode::AnyName ? CDRUtils::frameFromName(file) : frame, file);
        }
    }
    return files.count() > 0;
}

void EnumFiles::offer(std::int32_t frame, const char* path)
{
    if (frame != kUnknownFrame)
        onFile(frame, path);
}

} // namespace CindraEnum
