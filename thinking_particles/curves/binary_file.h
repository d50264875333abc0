/*
 * Copies trivially copyable records byte for byte between memory and a stdio file, so a record's
 * layout in memory is also its layout in the file.
 */
#pragma once

#include "cdrutils/array.h"
#include "kutils/file.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <type_traits>

namespace CDRUtils {

static_assert(std::endian::native == std::endian::little, "curve files hold records as they lie in memory");

template <class Record>
requires std::is_trivially_copyable_v<Record>
bool readRecord(std::FILE* file, Record& record)
{
    return std::fread(&record, sizeof record, 1, file) == 1;
}

template <class Record>
requires std::is_trivially_copyable_v<Record>
bool writeRecord(std::FILE* file, const Record& record)
{
    return std::fwrite(&record, sizeof record, 1, file) == 1;
}

/// Reads `count` records. A count that the rest of the file cannot hold fails before anything is allocated.
template <class Record>
bool readRecords(std::FILE* file, std::int32_t count, CdrArray<Record>& records)
{
    // The tests run left to right, so a bad count never reaches setSize. Dividing the bytes left
    // avoids the overflow that multiplying the count could bring: with 30 bytes left and 12-byte
    // records the limit is 2, and a count of 3 fails.
    if (count < 0 || count > KUtils::bytesLeftInFile(file) / std::int64_t(sizeof(Record)) || !records.setSize(count))
        return false;
    return count == 0 || std::fread(records.data(), sizeof(Record), count, file) == std::size_t(count);
}

} // namespace CDRUtils
