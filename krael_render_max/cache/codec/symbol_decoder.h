#pragma once

#include "cache/codec/bit_reader.h"
#include "cache/codec/code_tree.h"
#include "cache/codec/sg_format.h"
#include "cdrutils/array.h"

#include <array>

namespace CDRUtils {

/// Reads the symbols of one SG bit stream: a coded block's integers, or particle IDs.
class SGDecoder {
public:
    /// Reads the stream's header and symbol table. `stream` must outlive the decoding.
    SGResult InitDecoder(ByteSpan stream);

    /// The next symbol, as it is. After the last, ask overran() whether they were all there.
    int32_t decodeSymbol() { return decodeSymbol(bits_); }

    bool overran() const { return bits_.overran(); }

    /// Decodes the next integers of a block: a symbol s >= 0 gives s + intOffset, a negative one repeats the integer
    /// before it -s times. A run may continue into the next call. False for a broken stream.
    bool DecodeAndExpand(std::span<uint32_t> values, int32_t intOffset);

    /// Whether the last run reached beyond the integers asked for so far.
    bool hasPendingRun() const { return pendingRun_ > 0; }

private:
    /// Codes up to this long decode with one look-up; the table then fills half of a 32 KB cache.
    static constexpr int kLookupBits = 11;

    struct Lookup {
        uint32_t target; ///< The symbol, or for a longer code the tree node to go on from.
        uint8_t length;
        bool isSymbol;
    };

    SGResult readSymbolTable(uint32_t entryCount);
    void buildLookupTable();

    int32_t decodeSymbol(BitReader& bits) const
    {
        if (rawBits_ != 0)
            return int32_t(bits.readBits(rawBits_) + base_);

        bits.refill();
        const Lookup& found = lookup_[bits.peek(kLookupBits)];
        bits.skip(found.length);
        if (found.isSymbol) [[likely]]
            return int32_t(found.target);

        const SGTreeNode* node = &nodes_[found.target];
        do
            node = &nodes_[node->firstChild + bits.readBits(1)];
        while (!node->isLeaf());
        return int32_t(node->value + base_);
    }

    BitReader bits_;
    int rawBits_ = 0; ///< The width of every symbol, or 0 for prefix codes.
    uint32_t base_ = 0;
    CdrArray<SGTreeNode, long long> nodes_;
    std::array<Lookup, 1 << kLookupBits> lookup_;

    bool hasPrevious_ = false;
    uint32_t previous_ = 0;
    int64_t pendingRun_ = 0;
};

} // namespace CDRUtils
