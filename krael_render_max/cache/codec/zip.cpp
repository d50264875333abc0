/*
 * Inflates a zlib stream held in memory into a buffer whose size the caller knows beforehand, and
 * counts any other length as a failure.
 */
#include "cache/codec/zip.h"

#include "cdrutils/log.h"
#include "kutils/scope_exit.h"

#define ZLIB_CONST
#include <zlib.h>

#include <climits>

namespace {

/// Z_STREAM_END on success.
int inflateAll(CDRUtils::ByteSpan source, std::span<std::byte> destination)
{
    // Refuses what could exceed zlib's 32-bit counters before they are set.
    if (source.size() > INT_MAX || destination.size() > INT_MAX)
        return Z_BUF_ERROR;

    z_stream stream{};
    stream.next_in = reinterpret_cast<const Bytef*>(source.data());
    stream.avail_in = uInt(source.size());
    stream.next_out = reinterpret_cast<Bytef*>(destination.data());
    stream.avail_out = uInt(destination.size());
    if (const int result = inflateInit(&stream); result != Z_OK)
        return result;
    const KUtils::ScopeExit end([&] { inflateEnd(&stream); });

    // One call suffices, as all input and output space is there. A stream too long for the
    // destination does not reach Z_STREAM_END; one that ends early leaves avail_out above 0.
    const int result = inflate(&stream, Z_SYNC_FLUSH);
    return result == Z_STREAM_END && stream.avail_out > 0 ? Z_DATA_ERROR : result;
}

} // namespace

bool inflateZip(CDRUtils::ByteSpan source, std::span<std::byte> destination)
{
    const int result = inflateAll(source, destination);
    if (result != Z_STREAM_END)
        CDRUtils::logMessage("[ERROR] Decompressing Zip (%d)\n", result);
    return result == Z_STREAM_END;
}
