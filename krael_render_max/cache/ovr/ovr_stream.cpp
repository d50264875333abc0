/*
 * Checks seeks, skips and counts against the file's size, which is taken once on opening, and
 * memory against a budget made from that size. Whatever is refused ends in `fail`, which logs the
 * message, if there is one, and throws.
 */
#include "cache/ovr/ovr_stream.h"

#include "cdrutils/log.h"

#include <windows.h>

namespace Ovr {

void fail(const char* message)
{
    if (message)
        CDRUtils::logMessage("%s", message);
    throw IOErrException();
}

Stream::Stream(std::FILE* file) : file_(file)
{
    require(_fseeki64(file_, 0, SEEK_END) == 0, "Failed to seek to EOF!\n");
    size_ = _ftelli64(file_);
    require(size_ >= 0 && size_ <= ReadingBudget::kLargestFile);
    memory_ = ReadingBudget(size_);
}

void Stream::seekOrThrow(int64_t position, const char* message)
{
    require(position >= 0 && position <= size_ && _fseeki64(file_, position, SEEK_SET) == 0, message);
}

void Stream::readOrThrow(void* buffer, size_t bytes, const char* message)
{
    require(bytes == 0 || std::fread(buffer, 1, bytes, file_) == bytes, message);
}

void Stream::skip(int64_t bytes, const char* message)
{
    requireRoom(bytes, 1, message);
    // Seeking past the end of a file succeeds, so only the check above catches a skip that is too
    // long.
    require(_fseeki64(file_, bytes, SEEK_CUR) == 0, message);
}

void Stream::requireRoom(int64_t count, size_t itemBytes, const char* message)
{
    // Divides, since count times item size could overflow. With 10 bytes left, two 4-byte items
    // pass and three do not.
    require(count >= 0 && count <= (size_ - _ftelli64(file_)) / int64_t(itemBytes), message);
}

void Stream::spendMemory(int64_t count, size_t itemBytes, const char* message)
{
    require(memory_.spend(count, itemBytes), message);
}

int32_t Stream::readCount(size_t itemBytes, const char* message)
{
    const auto count = read<int32_t>(message);
    requireRoom(count, itemBytes);
    return count;
}

} // namespace Ovr
