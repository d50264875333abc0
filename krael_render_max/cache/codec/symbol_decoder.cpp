/*
 * Turns an SG bit stream back into integers. InitDecoder() reads the header, which selects either
 * symbols of one fixed width or prefix codes, and for the latter rebuilds the tree from the stored
 * weights and derives the look-up table from it. DecodeAndExpand() may then be called repeatedly,
 * as the bit position, the last integer and the unfinished part of a run carry over from call to
 * call.
 */
#include "cache/codec/symbol_decoder.h"

#include "cdrutils/log.h"

#include <algorithm>

namespace CDRUtils {

SGResult SGDecoder::InitDecoder(ByteSpan stream)
{
    bits_ = BitReader(stream);
    hasPrevious_ = false;
    pendingRun_ = 0;

    rawBits_ = int(bits_.readBits(kSGRawWidthBits));
    const uint32_t baseOrEntryCount = bits_.readBits(kSGWordBits);
    if (rawBits_ == 0)
        return readSymbolTable(baseOrEntryCount);

    base_ = baseOrEntryCount;
    return rawBits_ > kSGWordBits || bits_.overran() ? SGResult::InvalidStream : SGResult::Ok;
}

SGResult SGDecoder::readSymbolTable(uint32_t entryCount)
{
    base_ = bits_.readBits(kSGWordBits);
    const int weightBits = int(bits_.readBits(kSGTableWidthBits));
    const int valueBits = int(bits_.readBits(kSGTableWidthBits));
    // An entry takes at least its flag bit and its value, so 1000 entries of 7-bit values need
    // 8000 bits. A damaged count that the stream cannot hold is thus refused before memory is
    // requested for it.
    const int64_t leastTableBits = int64_t(entryCount) * (1 + valueBits);
    if (weightBits > kSGWordBits || valueBits > kSGWordBits || int32_t(entryCount) < 1 ||
        leastTableBits > bits_.bitsLeft())
        return SGResult::InvalidStream;

    CdrArray<SGSymbol, long long> entries;
    if (!entries.setExactSize(entryCount)) {
        logMessage("Encode InitDecoder srt failed!\n");
        return SGResult::OutOfMemory;
    }
    uint32_t weight = 0;
    for (SGSymbol& entry : entries) {
        // A clear flag keeps the weight of the entry before: weights 9, 4, 4 store the 4 once.
        if (bits_.readBits(1))
            weight = bits_.readBits(weightBits);
        entry = {bits_.readBits(valueBits), weight};
    }

    if (!nodes_.setExactSize(2 * int64_t(entryCount))) {
        logMessage("Encode InitDecoder tree failed!\n");
        return SGResult::OutOfMemory;
    }
    if (bits_.overran() || !buildTree(entries, nodes_.data()))
        return SGResult::InvalidStream;

    buildLookupTable();
    return SGResult::Ok;
}

void SGDecoder::buildLookupTable()
{
    forEachCode(nodes_.data(), kLookupBits, [this](uint32_t node, uint64_t code, int length) {
        const bool isLeaf = nodes_[node].isLeaf();
        const Lookup found{isLeaf ? nodes_[node].value + base_ : node, uint8_t(length), isLeaf};
        // Codes are read from their lowest bit up, so the bits above a short code are arbitrary:
        // one of 3 bits fills every 8th place, 256 of the 2048.
        for (size_t i = code; i < lookup_.size(); i += size_t(1) << length)
            lookup_[i] = found;
    });
}

bool SGDecoder::DecodeAndExpand(std::span<uint32_t> values, int32_t intOffset)
{
    if (values.empty())
        return true;
    if (!hasPrevious_) {
        // Looks at the first symbol through a copy, so that the loop below decodes it again.
        BitReader ahead = bits_;
        if (decodeSymbol(ahead) < 0)
            return false; // A run with nothing to repeat.
        hasPrevious_ = true;
    }

    // Copies, because the compiler must assume that the stores to `values` change the members.
    BitReader bits = bits_;
    uint32_t previous = previous_;
    int64_t run = pendingRun_;

    uint32_t* next = values.data();
    uint32_t* const end = next + values.size();
    while (next != end) {
        if (run == 0) {
            const int32_t symbol = decodeSymbol(bits);
            if (symbol >= 0) [[likely]] {
                *next++ = previous = uint32_t(symbol) + uint32_t(intOffset);
                continue;
            }
            // Widened before negation, since the least 32-bit integer has no positive counterpart.
            run = -int64_t(symbol);
        }
        // A run of 5 with 2 places left writes 2 and leaves 3 pending. As a run is at least 1,
        // each turn of the loop stores something, and even a broken stream ends it.
        const int64_t repeats = std::min<int64_t>(run, end - next);
        next = std::fill_n(next, repeats, previous);
        run -= repeats;
    }

    bits_ = bits;
    previous_ = previous;
    pendingRun_ = run;
    return !bits.overran();
}

} // namespace CDRUtils
