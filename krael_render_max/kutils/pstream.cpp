/*
 * Builds checked and length-prefixed transfers on top of the raw Read and Write that a derived
 * class supplies. Those report a byte count beside their error, so a short transfer has to be
 * detected by comparing counts. Pascal strings pass through a 16-bit length that both readers
 * fetch with readPascalLength; counted strings use a 32-bit length moved by the buffer calls.
 * After a failure the stream is not moved back, so bytes already transferred stay consumed or
 * written.
 */
#include "kutils/pstream.h"

#include "kutils/char_string.h"

#include <climits>

namespace {

constexpr int kPascalLengthSize = sizeof(uint16_t);

} // namespace

ErrorInfoRef PStream::ReadBuffer(void* data, int size)
{
    int read = 0;
    if (ErrorInfoRef error = Read(data, size, read))
        return error;
    if (read != size)
        return makeError("PStream::ReadBuffer", kErrorCode, "Expected %i bytes, got %i", size, read);
    return {};
}

ErrorInfoRef PStream::WriteBuffer(const void* data, int size)
{
    int written = 0;
    ErrorInfoRef error = Write(data, size, written);
    // A short write can come with an empty error, so the count decides. An error from Write is
    // chained into the new one; with a full count it is returned as it is.
    if (written != size)
        return makeChainedError(error, "PStream::WriteBuffer", kErrorCode, "%i of %i bytes written", written, size);
    return error;
}

ErrorInfoRef PStream::WritePascalStr(const char* text, int length, int& written)
{
    constexpr const char* kFunction = "PStream::WritePascalStr";
    written = 0;
    if (length < 0 || length > UINT16_MAX)
        return makeError(kFunction, kErrorCode, "Invalid length %i", length);
    if (ErrorInfoRef error = writeUInt16(uint16_t(length), written))
        return error;
    if (written != kPascalLengthSize)
        return makeError(kFunction, kErrorCode, "%i of %i bytes written", written, kPascalLengthSize);
    if (length == 0)
        return {};

    // Write reports only the bytes of the text, so the two of the length are added afterwards: 5
    // characters written in full give 7.
    ErrorInfoRef error = Write(text, length, written);
    written += kPascalLengthSize;
    return error;
}

ErrorInfoRef PStream::readPascalLength(const char* function, uint16_t& length, int& read)
{
    if (ErrorInfoRef error = readUInt16(length, read))
        return error;
    if (read != kPascalLengthSize)
        return makeError(function, kErrorCode, "expected %i bytes, got %i", kPascalLengthSize, read);
    return {};
}

ErrorInfoRef PStream::ReadPascalStr(char* buffer, uint16_t& length, int& read)
{
    length = 0;
    uint16_t stored = 0;
    // A stored length of 0 returns the empty record, which means success, with `read` at 2 and the
    // buffer untouched.
    if (ErrorInfoRef error = readPascalLength("PStream::ReadPascalStr", stored, read); error || stored == 0)
        return error;

    length = stored;
    read += stored;
    return ReadBuffer(buffer, stored);
}

ErrorInfoRef PStream::ReadPascalStr1(char* buffer, uint16_t& capacity, int& read)
{
    constexpr const char* kFunction = "PStream::ReadPascalStr1";
    uint16_t stored = 0;
    if (ErrorInfoRef error = readPascalLength(kFunction, stored, read); error || stored == 0)
        return error;
    // Equality is refused too, because the terminator needs a byte of its own: 4 characters take a
    // capacity of at least 5.
    if (capacity <= stored)
        return makeError(kFunction, kErrorCode, "Buffer length = %i too short for %i characters", capacity, stored);

    buffer[stored] = '\0';
    capacity = stored;
    read += stored;
    return ReadBuffer(buffer, stored);
}

ErrorInfoRef PStream::WriteCharString(const KUtils::CharString& text)
{
    const int length = text.length();
    if (ErrorInfoRef error = writeUInt32(length); error || length == 0)
        return error;
    return WriteBuffer(text.ptr(), length);
}

ErrorInfoRef PStream::ReadCharString(KUtils::CharString& text)
{
    constexpr const char* kFunction = "PStream::ReadCharString";
    uint32_t stored = 0;
    if (ErrorInfoRef error = readUInt32(stored))
        return error;
    // Stored values from 0x80000000 up turn negative here and are refused. INT_MAX is refused as
    // well, since one more byte for a terminator would overflow an int.
    const int length = int(stored);
    if (length < 0 || length == INT_MAX)
        return makeError(kFunction, kErrorCode, "Invalid length %i", length);
    if (length == 0) {
        text = {};
        return {};
    }

    char* const characters = text.reserve(length, false);
    if (!characters)
        return makeError(kFunction, kErrorCode, "Out of memory for %i characters", length);
    int read = 0;
    ErrorInfoRef error = Read(characters, length, read);
    // Terminates after the bytes that arrived, before the outcome is examined, so a short read
    // leaves terminated text as well.
    characters[read] = '\0';
    if (!error && read != length)
        return makeError(kFunction, kErrorCode, "expected %i bytes, got %i", length, read);
    return error;
}

ErrorInfoRef PStream::Truncate()
{
    return makeError("PStream::Truncate", kErrorCode, "Not implemented");
}
