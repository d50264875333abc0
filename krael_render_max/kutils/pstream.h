#pragma once

#include "kutils/error_info.h"

#include <cstdint>

namespace KUtils {
class CharString;
}

/// An abstract byte stream. Every operation returns an error record, empty on success.
///
/// Numbers are little-endian. A Pascal string is a 16-bit length and that many bytes, a counted string a 32-bit
/// length and that many bytes; neither is terminated.
class PStream {
public:
    virtual ~PStream() = default;

    virtual ErrorInfoRef Open() = 0;
    virtual ErrorInfoRef Close() = 0;
    virtual ErrorInfoRef Flush() = 0;

    /// A short write is no error here; `WriteBuffer` makes it one.
    virtual ErrorInfoRef Write(const void* data, int size, int& written) = 0;
    /// Writes zero-terminated text as a counted string.
    virtual ErrorInfoRef WriteStr(const char* text) = 0;
    /// `written` includes the two bytes of the length.
    virtual ErrorInfoRef WritePascalStr(const char* text, int length, int& written);

    /// A short read is no error here; `ReadBuffer` makes it one.
    virtual ErrorInfoRef Read(void* data, int size, int& read) = 0;
    virtual ErrorInfoRef ReadBuffer(void* data, int size);
    /// `buffer` must hold whatever the stream says, up to 65535 bytes, and is not terminated.
    virtual ErrorInfoRef ReadPascalStr(char* buffer, uint16_t& length, int& read);
    /// Terminates the text and replaces `capacity` by its length. An empty string leaves both untouched.
    virtual ErrorInfoRef ReadPascalStr1(char* buffer, uint16_t& capacity, int& read);

    virtual ErrorInfoRef WriteCharString(const KUtils::CharString& text);
    virtual ErrorInfoRef ReadCharString(KUtils::CharString& text);

    virtual ErrorInfoRef Seek(int position) = 0;
    virtual ErrorInfoRef SeekRelative(int delta) = 0;
    virtual ErrorInfoRef SeekEnd() = 0;
    virtual int GetSize() const = 0;
    /// Fails unless overridden.
    virtual ErrorInfoRef Truncate();
    virtual int GetPos() const = 0;
    virtual bool IsEOF() const = 0;
    virtual bool IsOpen() const = 0;

    ErrorInfoRef WriteBuffer(const void* data, int size);
    ErrorInfoRef readUInt16(uint16_t& value, int& read) { return Read(&value, sizeof value, read); }
    ErrorInfoRef writeUInt16(uint16_t value, int& written) { return Write(&value, sizeof value, written); }
    ErrorInfoRef readUInt32(uint32_t& value) { return ReadBuffer(&value, sizeof value); }
    ErrorInfoRef writeUInt32(uint32_t value) { return WriteBuffer(&value, sizeof value); }

protected:
    /// The code of every stream error.
    static constexpr int kErrorCode = -1;

private:
    ErrorInfoRef readPascalLength(const char* function, uint16_t& length, int& read);
};
